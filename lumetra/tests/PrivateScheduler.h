// A CUPS scheduler of a test's own: its configuration and folders in the test's temporary
// folder, one queue QUEUE (also the default destination) whose backend copies every job into a
// file, and CUPS_SERVER pointed at its socket, so no system scheduler is needed or touched.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include <cups/cups.h>

// The scheduler is spawned with the test's own environment, so it inherits CUPS_SERVER as set just
// before the spawn in Start.
extern char** environ;

namespace lumetra_test {

// Queue name written into printers.conf as the default printer; Start counts the scheduler as
// ready only once this queue can be looked up.
inline const char* const QUEUE = "lumetra-test";

// The scheduler's folders, configuration and the backend that writes each job to
// <out>/job-<id>.out.
class PrivateScheduler
{
public:
    // Only stores the folder; nothing is created or started before Start.
    explicit PrivateScheduler(const std::filesystem::path& root) : root(root) {}

    // True when the scheduler and CUPS's own programs are installed (cups-daemon).
    static bool Available()
    {
        // Both are needed because Start runs this scheduler and links the daemon and filter
        // folders of this system folder into its private ServerBin.
        return std::filesystem::exists(SCHEDULER) && std::filesystem::exists(SYSTEM_SERVER_BIN / "daemon");
    }

    // Returns true once the queue answers within JOB_TIMEOUT, false if the spawn fails or the wait
    // runs out; after a timeout the process is still stopped by the destructor. A second Start on
    // the same root throws, since create_directory_symlink fails on an existing path.
    bool Start()
    {
        // spool/tmp holds TempDir and bin/backend the jobfile backend; create_directories also
        // makes any missing parents.
        for (const char* folder : {"etc", "spool/tmp", "cache", "state", "log", "out", "bin/backend"})
            std::filesystem::create_directories(root / folder);
        // Jobs run as the scheduler's own user when it is started by root: it must reach the
        // backend and the output folder.
        for (std::filesystem::path folder = root; folder != folder.parent_path() && folder != "/tmp"; folder = folder.parent_path())
            ::chmod(folder.c_str(), 0755);
        ::chmod((root / "out").c_str(), 0777);
        // ServerBin is root/bin, so the system's daemon and filter programs are reached through
        // these links while the backend folder stays private.
        std::filesystem::create_directory_symlink(SYSTEM_SERVER_BIN / "daemon", root / "bin/daemon");
        std::filesystem::create_directory_symlink(SYSTEM_SERVER_BIN / "filter", root / "bin/filter");
        // Called with no arguments the backend only announces its scheme; for a job it takes the
        // file in argument 6 or standard input, writes job-<id>.tmp and then renames it, so
        // Arrived never picks up a half-written .out file.
        WriteText(root / "bin/backend/jobfile",
                  "#!/bin/sh\n"
                  "[ $# -eq 0 ] && { echo 'file jobfile \"Unknown\" \"Job files\"'; exit 0; }\n"
                  "folder=\"${DEVICE_URI#jobfile:}\"\n"
                  "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"$folder/job-$1.tmp\" || exit 1\n"
                  "chmod 644 \"$folder/job-$1.tmp\" && mv \"$folder/job-$1.tmp\" \"$folder/job-$1.out\"\n");
        ::chmod((root / "bin/backend/jobfile").c_str(), 0755);
        // Every folder and log of the scheduler lies under root; FatalErrors none keeps it from
        // treating any kind of error as fatal.
        WriteText(root / "etc/cups-files.conf", "ServerRoot " + (root / "etc").string() + "\nRequestRoot " +
                                                    (root / "spool").string() + "\nTempDir " +
                                                    (root / "spool/tmp").string() + "\nCacheDir " +
                                                    (root / "cache").string() + "\nStateDir " +
                                                    (root / "state").string() + "\nServerBin " +
                                                    (root / "bin").string() + "\nErrorLog " +
                                                    (root / "log/error_log").string() + "\nAccessLog " +
                                                    (root / "log/access_log").string() + "\nPageLog " +
                                                    (root / "log/page_log").string() + "\nFatalErrors none\n");
        // The scheduler listens only on the socket file, with no browsing, no web pages and no
        // authentication.
        WriteText(root / "etc/cupsd.conf", "Listen " + Socket() +
                                               "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                               "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                               "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        // The backend strips the jobfile: prefix of this URI to find the out folder.
        WriteText(root / "etc/printers.conf", std::string("<DefaultPrinter ") + QUEUE + ">\nDeviceURI jobfile:" +
                                                  (root / "out").string() +
                                                  "\nState Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n");
        ::setenv("CUPS_SERVER", Socket().c_str(), 1);
        std::string config = (root / "etc/cupsd.conf").string();
        std::string files = (root / "etc/cups-files.conf").string();
        // -f keeps the scheduler in the foreground, so pid is the scheduler itself and the
        // destructor's kill and waitpid reach it.
        std::vector<std::string> arguments = {SCHEDULER.string(), "-f", "-c", config, "-s", files};
        std::vector<char*> argv;
        // argv points into the strings of arguments, which must stay alive until posix_spawn has
        // returned.
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output and error go to /dev/null so the scheduler's messages do not mix with
        // the test's.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn reports failure through its result, not errno; pid is reset so the
        // destructor signals nothing.
        if (spawned != 0) {
            pid = -1;
            return false;
        }
        // Polls until the queue is visible through CUPS_SERVER; a failed lookup gives null, which
        // is freed as zero destinations.
        return WaitFor([] {
            cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, QUEUE, nullptr);
            cupsFreeDests(dest ? 1 : 0, dest);
            return dest != nullptr;
        });
    }

    ~PrivateScheduler()
    {
        // SIGTERM and then waitpid reap the scheduler, so no process outlives the object.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::string Socket() const { return (root / "cups.sock").string(); }

    // The documents that arrived, in job order.
    std::vector<std::string> Arrived() const
    {
        // Ids are kept as numbers so job-10 sorts after job-9, which a sort by name would not do.
        std::vector<std::pair<int, std::string>> jobs;
        for (const auto& entry : std::filesystem::directory_iterator(root / "out")) {
            std::string name = entry.path().filename().string();
            // Only finished .out files count; stoi reads the digits after job-, giving 12 for
            // job-12.out.
            if (name.rfind("job-", 0) == 0 && entry.path().extension() == ".out")
                jobs.emplace_back(std::stoi(name.substr(4)), entry.path().string());
        }
        std::sort(jobs.begin(), jobs.end());
        std::vector<std::string> paths;
        for (auto& job : jobs)
            paths.push_back(job.second);
        return paths;
    }

    // True as soon as at least count documents have arrived, so surplus jobs also pass.
    bool WaitForJobs(size_t count) const
    {
        return WaitFor([&] { return Arrived().size() >= count; });
    }

    template <typename Condition>
    static bool WaitFor(Condition done)
    {
        // The condition is checked before each 50 ms sleep, so one already met returns at once;
        // the last check comes right after the deadline has passed.
        auto deadline = std::chrono::steady_clock::now() + JOB_TIMEOUT;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    static inline const std::filesystem::path SYSTEM_SERVER_BIN = "/usr/lib/cups";
    static inline const std::filesystem::path SCHEDULER = "/usr/sbin/cupsd";
    // Shared by the start-up wait and WaitForJobs.
    static constexpr auto JOB_TIMEOUT = std::chrono::seconds(15);

    static void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        // Truncates any earlier file; a failed write is not reported.
        std::ofstream(path) << text;
    }

    std::filesystem::path root;
    // -1 while no scheduler runs, which the destructor skips.
    pid_t pid = -1;
};

} // namespace lumetra_test
