// The modem-emulator program as a demonstration runs it: a stable link to its terminal,
// the sample calls by default, a clean end on SIGTERM.
#include "TerminalClient.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

extern char** environ;

namespace {
struct Program {
    // Runs the emulator program with the given arguments, with its standard output going into a
    // pipe that is read through `output`.
    explicit Program(std::vector<std::string> arguments)
    {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // The program path is inserted as argv[0] before any pointers into the strings are taken,
        // because the insert may move them. The strings outlive the spawn.
        arguments.insert(arguments.begin(), MODEM_EMULATOR_PROGRAM);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid, MODEM_EMULATOR_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copy of the write end, so reads see end of file once the child
        // exits. That is how FirstLine returns empty for a program that fails before printing.
        close(out[1]);
        output = fdopen(out[0], "r");
    }
    ~Program()
    {
        // A program that is still running is stopped with SIGTERM before the pipe is closed.
        if (pid > 0)
            Stop();
        fclose(output);
    }
    std::string FirstLine()
    {
        char line[512] = "";
        if (!fgets(line, sizeof line, output))
            return {};
        std::string text = line;
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    int Stop(int signal = SIGTERM)
    {
        kill(pid, signal);
        return Wait();
    }
    int Wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // Returns the exit code of a normal exit, or -1 when the program was ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t pid = -1;
    FILE* output = nullptr;
};
} // namespace

TEST(ModemEmulatorProgram, ServesTheSampleCallsBehindItsLinkUntilTerminated)
{
    // mkdtemp fills in the X's of the array itself, and the path is copied from the array at once.
    char pattern[] = "/tmp/modem-program-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::string link = (folder / "modem" / "ttyModem").string(); // its folder is made

    Program program({ "--link", link });
    // The first output line is the link path, which the program prints once the link is in place.
    ASSERT_EQ(program.FirstLine(), link);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    {
        TerminalClient client(link);
        ASSERT_TRUE(client.IsOpen());
        EXPECT_EQ(client.Exchange("AT+PFAX=1"), "AT+PFAX=1\r\r\nOK\r\n");
        EXPECT_EQ(client.Exchange("AT+PCALL=?"), "AT+PCALL=?\r\r\n3\r\n\r\nOK\r\n");
    }
    // SIGTERM must end the program with status 0 and remove the link. symlink_status also detects
    // a dangling link, which exists() on the path alone would miss.
    EXPECT_EQ(program.Stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    std::filesystem::remove_all(folder);
}

TEST(ModemEmulatorProgram, RefusesUnknownOptionsAndBadManifests)
{
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        { { "--bogus" }, 2 },
        { { "--slot", "4", "x" }, 2 },
        { { "--calls", "/nonexistent/calls.txt" }, 1 },
        { { "--link", "/proc/nonexistent/ttyModem" }, 1 },
    };
    for (const auto& test : cases) {
        Program program(test.arguments);
        EXPECT_EQ(program.FirstLine(), "");
        EXPECT_EQ(program.Wait(), test.status) << test.arguments.front();
    }
}
