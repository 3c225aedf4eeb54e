// Printing on a CUPS destination: a private scheduler with its own configuration in the test's
// temporary folder serves one queue whose backend copies every job into a file. Jobs printed
// by queue name arrive one per page and render as the same sheets as printing into a PDF file.
#include <chrono>
#include <algorithm>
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
#include <gtest/gtest.h>

#include "PrintChecks.h"
#include "TestSupport.h"
#include "lumetra.h"

extern char** environ;

using namespace lumetra_test;
namespace fs = std::filesystem;

namespace {

const char* const QUEUE = "lumetra-test";
const fs::path SYSTEM_SERVER_BIN = "/usr/lib/cups";
const fs::path SCHEDULER = "/usr/sbin/cupsd";
constexpr auto JOB_TIMEOUT = std::chrono::seconds(15);

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// The scheduler's folders, configuration and the backend that writes each job to
// <out>/job-<id>.out.
class PrivateScheduler
{
public:
    explicit PrivateScheduler(const fs::path& root) : root(root) {}

    bool Start()
    {
        for (const char* folder : {"etc", "spool/tmp", "cache", "state", "log", "out", "bin/backend"})
            fs::create_directories(root / folder);
        // Jobs run as the scheduler's own user when it is started by root: it must reach the
        // backend and the output folder.
        for (fs::path folder = root; folder != folder.parent_path() && folder != "/tmp"; folder = folder.parent_path())
            ::chmod(folder.c_str(), 0755);
        ::chmod((root / "out").c_str(), 0777);
        fs::create_directory_symlink(SYSTEM_SERVER_BIN / "daemon", root / "bin/daemon");
        fs::create_directory_symlink(SYSTEM_SERVER_BIN / "filter", root / "bin/filter");
        WriteText(root / "bin/backend/jobfile",
                  "#!/bin/sh\n"
                  "[ $# -eq 0 ] && { echo 'file jobfile \"Unknown\" \"Job files\"'; exit 0; }\n"
                  "folder=\"${DEVICE_URI#jobfile:}\"\n"
                  "if [ $# -ge 6 ]; then cat \"$6\"; else cat; fi > \"$folder/job-$1.tmp\" || exit 1\n"
                  "chmod 644 \"$folder/job-$1.tmp\" && mv \"$folder/job-$1.tmp\" \"$folder/job-$1.out\"\n");
        ::chmod((root / "bin/backend/jobfile").c_str(), 0755);
        WriteText(root / "etc/cups-files.conf", "ServerRoot " + (root / "etc").string() + "\nRequestRoot " +
                                                    (root / "spool").string() + "\nTempDir " +
                                                    (root / "spool/tmp").string() + "\nCacheDir " +
                                                    (root / "cache").string() + "\nStateDir " +
                                                    (root / "state").string() + "\nServerBin " +
                                                    (root / "bin").string() + "\nErrorLog " +
                                                    (root / "log/error_log").string() + "\nAccessLog " +
                                                    (root / "log/access_log").string() + "\nPageLog " +
                                                    (root / "log/page_log").string() + "\nFatalErrors none\n");
        WriteText(root / "etc/cupsd.conf", "Listen " + Socket() +
                                               "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                               "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                               "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        WriteText(root / "etc/printers.conf", std::string("<DefaultPrinter ") + QUEUE + ">\nDeviceURI jobfile:" +
                                                  (root / "out").string() +
                                                  "\nState Idle\nAccepting Yes\nShared No\n</DefaultPrinter>\n");
        ::setenv("CUPS_SERVER", Socket().c_str(), 1);
        std::string config = (root / "etc/cupsd.conf").string();
        std::string files = (root / "etc/cups-files.conf").string();
        std::vector<std::string> arguments = {SCHEDULER.string(), "-f", "-c", config, "-s", files};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid = -1;
            return false;
        }
        return WaitFor([] {
            cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, QUEUE, nullptr);
            cupsFreeDests(dest ? 1 : 0, dest);
            return dest != nullptr;
        });
    }

    ~PrivateScheduler()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    std::string Socket() const { return (root / "cups.sock").string(); }

    // The documents that arrived, in job order.
    std::vector<std::string> Arrived() const
    {
        std::vector<std::pair<int, std::string>> jobs;
        for (const auto& entry : fs::directory_iterator(root / "out")) {
            std::string name = entry.path().filename().string();
            if (name.rfind("job-", 0) == 0 && entry.path().extension() == ".out")
                jobs.emplace_back(std::stoi(name.substr(4)), entry.path().string());
        }
        std::sort(jobs.begin(), jobs.end());
        std::vector<std::string> paths;
        for (auto& job : jobs)
            paths.push_back(job.second);
        return paths;
    }

    bool WaitForJobs(size_t count) const
    {
        return WaitFor([&] { return Arrived().size() >= count; });
    }

    template <typename Condition>
    static bool WaitFor(Condition done)
    {
        auto deadline = std::chrono::steady_clock::now() + JOB_TIMEOUT;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

private:
    fs::path root;
    pid_t pid = -1;
};

class CupsPrinting : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!fs::exists(SCHEDULER) || !fs::exists(SYSTEM_SERVER_BIN / "daemon") || !HavePrintTools())
            return;
        scheduler = new PrivateScheduler(TempPath("cups"));
        if (!scheduler->Start()) {
            delete scheduler;
            scheduler = nullptr;
        }
    }

    static void TearDownTestSuite()
    {
        delete scheduler;
        scheduler = nullptr;
    }

    void SetUp() override
    {
        if (!scheduler)
            GTEST_SKIP() << "no CUPS scheduler could be started (cups-daemon missing?)";
    }

    // Prints `file` on the queue and into a PDF file; expects `jobs` new jobs whose sheets
    // render like the PDF file's.
    void ExpectSameSheetsAsPdf(const std::string& file, size_t jobs)
    {
        size_t before = scheduler->Arrived().size();
        int32_t counter = 0;
        ASSERT_EQ(LIBPrintDocument(PathRef(file), nullptr, QUEUE, nullptr, nullptr, 0, &counter, 0, 0, 0), 0);
        ASSERT_TRUE(scheduler->WaitForJobs(before + jobs));
        std::vector<std::string> arrived = scheduler->Arrived();
        ASSERT_EQ(arrived.size(), before + jobs);
        std::string pdf = TempPath("same.pdf");
        ASSERT_EQ(LIBPrintDocument(PathRef(file), nullptr, pdf.c_str(), nullptr, nullptr, 0, &counter, 0, 0, 0), 0);
        ASSERT_EQ(ReadPdfSheets(pdf).count, int32_t(jobs) * ReadPdfSheets(arrived[before]).count);
        int32_t sheet = 1;
        for (size_t job = before; job < arrived.size(); ++job) {
            PdfSheets sheets = ReadPdfSheets(arrived[job]);
            ASSERT_GT(sheets.count, 0) << "job " << job << " is not a PDF document";
            for (int32_t page = 1; page <= sheets.count; ++page, ++sheet) {
                Rendering printed = RenderSheet(arrived[job], page, 150, 150);
                Rendering expected = RenderSheet(pdf, sheet, 150, 150);
                ASSERT_GT(expected.width, 0);
                EXPECT_EQ(printed.width, expected.width);
                EXPECT_TRUE(printed.dark == expected.dark) << "job " << job << " sheet " << page;
            }
        }
    }

    static PrivateScheduler* scheduler;
};

PrivateScheduler* CupsPrinting::scheduler = nullptr;

TEST_F(CupsPrinting, FaxPagesArriveOneJobPerPageAsTheSheetsOfThePdfPath)
{
    std::vector<std::string> pages;
    for (uint32_t i = 0; i < 2; ++i)
        pages.push_back(WriteFaxTiff("page" + std::to_string(i), MakeTestPage(1728, 1100, i), 204, 98));
    std::string fax = TempPath("fax.tif");
    ASSERT_EQ(RunProgram({"tiffcp", pages[0], pages[1], fax}), 0);
    ExpectSameSheetsAsPdf(fax, 2);
}

TEST_F(CupsPrinting, TextFileArrivesAsOneJobWithTheSheetsOfThePdfPath)
{
    std::string text;
    for (int32_t i = 0; i < 90; ++i)
        text += "line\t" + std::to_string(i) + "\r\n";
    std::string path = TempPath("letter.txt");
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    ExpectSameSheetsAsPdf(path, 1);
}

int32_t Cancel(intptr_t, int32_t)
{
    return 0;
}

TEST_F(CupsPrinting, CancelledJobIsNotSubmittedAndLeavesNoSpoolFile)
{
    std::string tiff = WriteFaxTiff("cancel", MakeTestPage(300, 200, 5), 204, 98);
    size_t before = scheduler->Arrived().size();
    int32_t counter = 0;
    EXPECT_EQ(LIBPrintDocument(PathRef(tiff), nullptr, QUEUE, Cancel, nullptr, 0, &counter, 0, 0, 0),
              LIB_ERR_PRINT_CANCELLED);
    cups_job_t* jobs = nullptr;
    int all = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, QUEUE, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(all, jobs);
    EXPECT_EQ(size_t(all), before);
    EXPECT_TRUE(TempFilesStartingWith("lumetra-job-").empty());
}

TEST_F(CupsPrinting, DefaultDestinationAndItsMediaServeTheContext)
{
    intptr_t context = LIBGetPrinterDC(nullptr, nullptr);
    ASSERT_NE(context, 0);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_LOGPIXELSX), 300);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_HORZRES), 2480);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_VERTRES), 3507);
    LIBDeletePrinterDC(context);
    context = LIBGetPrinterDC(QUEUE, "media=Letter Resolution=200dpi");
    ASSERT_NE(context, 0);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_HORZRES), 1700);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_VERTRES), 2200);
    LIBDeletePrinterDC(context);
    EXPECT_EQ(LIBGetPrinterDC("lumetra-no-such-queue", nullptr), 0);
}

}
