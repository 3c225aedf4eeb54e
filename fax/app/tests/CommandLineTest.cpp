// The program's command line as a user meets it on a fresh machine: a copy of `fax` in a
// private folder, run without a display, with private settings and data folders.
#include "LogFixture.h"
#include "ModemEmulator.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FaxRun {
    int exitCode = -1;
    std::string output;
    std::string messages;
};

class CommandLineTest : public testing::Test {
protected:
    CommandLineTest() { std::filesystem::copy_file(FAX_PROGRAM, Program()); }

    std::string Program() const { return program.File("fax"); }
    std::string FallbackData() const { return home.File("share/Halvane/Pelorin/data"); }

    // `unprivileged`: as a user whom file modes bind. The superuser runs it as the user nobody,
    // hands the program's folder over and opens the test's private folders for passing through.
    FaxRun RunFax(const QStringList& arguments, bool unprivileged = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home.File("config")));
        environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome));
        QProcess process;
        process.setProcessEnvironment(environment);
        if (unprivileged && geteuid() == 0) {
            HandOver(program.Path());
            process.setChildProcessModifier([] {
                if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                    _exit(127);
            });
        }
        process.start(QString::fromStdString(Program()), arguments);
        FaxRun run;
        if (!process.waitForFinished(20000))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAllStandardOutput().toStdString();
        run.messages = process.readAllStandardError().toStdString();
        return run;
    }

    static void HandOver(const std::filesystem::path& folder)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            lchown(entry.path().c_str(), kNobody, kNobody);
        lchown(folder.c_str(), kNobody, kNobody);
        for (std::filesystem::path above = folder.parent_path(); above != above.root_path(); above = above.parent_path())
            std::filesystem::permissions(above, std::filesystem::perms::others_exec, std::filesystem::perm_options::add);
    }

    static constexpr uid_t kNobody = 65534;
    TempFolder program;
    TempFolder home;
    std::string dataHome = home.File("share");
};

struct ArgumentCase {
    QStringList arguments;
    int exitCode;
    const char* message;
};

TEST_F(CommandLineTest, WithoutADisplayUnknownOptionsAreRefusedAndTheWindowSaysWhatWorks)
{
    const ArgumentCase cases[] = {
        {{"-v"}, 2, "unknown command '-v'"},
        {{"--bogus"}, 2, "unknown command '--bogus'"},
        {{""}, 2, "unknown command ''"},
        {{"list", "extra"}, 2, "unknown command 'extra'"},
        {{"receive", "--bogus"}, 2, "unknown command '--bogus'"},
        {{}, 1, "'fax list'"},
    };
    for (const ArgumentCase& c : cases) {
        const FaxRun run = RunFax(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message << run.messages;
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
    }
    EXPECT_NE(RunFax({}).messages.find("needs a display"), std::string::npos);
}

// Help after any command as before it, with the output format and every exit status; the
// statuses of a missing modem and of a failed download differ.
TEST_F(CommandLineTest, HelpFollowsAnyCommandAndNamesEveryExitStatus)
{
    for (const QStringList& arguments : {QStringList {"--help"}, QStringList {"list", "--help"}, QStringList {"receive", "-h"}}) {
        const FaxRun run = RunFax(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.messages, "");
        for (const char* text : {"Usage: fax", "YYYY-MM-DD HH:MM:SS", "fax file", "  0    success", "  1    no modem",
                                 "  2    usage error", "  3    the download failed", "  130  the download was interrupted"})
            EXPECT_NE(run.output.find(text), std::string::npos) << text;
    }
    const std::string noPort = home.File("no-such-port");
    std::filesystem::create_directories(home.File("config/Halvane"));
    WriteBytes(home.File("config/Halvane/Pelorin.conf"), "[Ports]\nCOM1=" + noPort + "\nCOM2=" + noPort + "\nCOM3=" + noPort
                                                             + "\nCOM4=" + noPort + "\n");
    EXPECT_EQ(RunFax({"receive"}).exitCode, 1) << "no modem";

    ModemOptions failing;
    failing.pageStatusError = true;
    ModemEmulator modem({EmulatedCall {"+1 555 0100", 60, 0, {EmulatedPage {ReadPageFile(MODEM_SAMPLES_DIR "/page1.g3"), false}}}},
                        failing);
    ASSERT_TRUE(modem.Start());
    WriteBytes(home.File("config/Halvane/Pelorin.conf"), "[Ports]\nCOM1=" + modem.DevicePath() + "\nCOM2=" + noPort
                                                             + "\nCOM3=" + noPort + "\nCOM4=" + noPort + "\n");
    const FaxRun failed = RunFax({"receive"});
    EXPECT_EQ(failed.exitCode, 3) << failed.messages;
    EXPECT_EQ(modem.StoredCallCount(), 1) << "the modem keeps the fax";
}

// "data" cannot be made beside the program: the faxes live in the XDG data folder; when that
// cannot be made either, both folders are named and the command fails.
TEST_F(CommandLineTest, ListUsesTheXdgDataFolderAndFailsWhenNoFolderCanBeUsed)
{
    WriteBytes(program.File("data"), "");
    std::filesystem::create_directories(FallbackData());
    WriteBytes(FallbackData() + "/kelfax.dat", RecordBytes(MakeRecord(0, FallbackData() + "/a.tif")));
    FaxRun run = RunFax({"list"});
    EXPECT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_EQ(run.output, "1999-01-05 07:04:09\t+49 30 1000\tOK\t1\t03'07\"\tunread\t" + FallbackData() + "/a.tif\n");

    dataHome = program.File("data/share");
    for (const QStringList& command : {QStringList {"list"}, QStringList {"receive"}}) {
        run = RunFax(command);
        EXPECT_EQ(run.exitCode, 1) << command.join(' ').toStdString();
        EXPECT_NE(run.messages.find(program.File("data") + ":"), std::string::npos) << run.messages;
        EXPECT_NE(run.messages.find(program.File("data/share/Halvane/Pelorin/data") + ":"), std::string::npos)
            << run.messages;
    }
}

// The folder that holds the log stays the data folder when it becomes read-only: its faxes are
// still listed, and a download says why it cannot store new ones instead of storing them
// elsewhere, out of sight.
TEST_F(CommandLineTest, ReadOnlyDataFolderIsStillListedAndReceiveSaysItCannotTakeFaxes)
{
    std::filesystem::create_directories(program.File("data"));
    WriteBytes(program.File("data/kelfax.dat"), RecordBytes(MakeRecord(0, program.File("data/a.tif"))));
    chmod(program.File("data").c_str(), 0500);
    FaxRun run = RunFax({"list"}, true);
    EXPECT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_EQ(run.output, "1999-01-05 07:04:09\t+49 30 1000\tOK\t1\t03'07\"\tunread\t" + program.File("data/a.tif") + "\n");

    run = RunFax({"receive"}, true);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.messages.find("The data folder " + program.File("data/") + " cannot take new faxes (Permission denied)"),
              std::string::npos)
        << run.messages;
    EXPECT_FALSE(std::filesystem::exists(FallbackData()));
}

TEST_F(CommandLineTest, ListOfAnUnusableLogFailsAndEscapeSequencesNeverReachTheTerminal)
{
    std::filesystem::create_directories(program.File("data/kelfax.dat"));
    FaxRun run = RunFax({"list"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.messages.find("Is a directory"), std::string::npos) << run.messages;

    // A log that is a link is never read: it could lead to any file.
    std::filesystem::remove(program.File("data/kelfax.dat"));
    WriteBytes(home.File("records"), RecordBytes(MakeRecord(0, "")));
    std::filesystem::create_symlink(home.File("records"), program.File("data/kelfax.dat"));
    run = RunFax({"list"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.messages.find(program.File("data/kelfax.dat") + ": it is a symbolic link, which is not followed"),
              std::string::npos)
        << run.messages;

    std::filesystem::remove(program.File("data/kelfax.dat"));
    FaxRecord hostile = MakeRecord(0, "");
    SetRecordText(hostile.faxNumber, "\x1b]2;owned\x07\x1b[8m");
    WriteBytes(program.File("data/kelfax.dat"), RecordBytes(hostile));
    run = RunFax({"list"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x07'), std::string::npos) << run.output;
}

} // namespace
