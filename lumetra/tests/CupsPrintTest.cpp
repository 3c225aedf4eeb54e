// Printing on a CUPS destination: a private scheduler with its own configuration in the test's
// temporary folder serves one queue whose backend copies every job into a file. Jobs printed
// by queue name arrive one per page and render as the same sheets as printing into a PDF file.
#include <filesystem>
#include <string>
#include <vector>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include "PrintChecks.h"
#include "PrivateScheduler.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;
namespace fs = std::filesystem;

namespace {

// One scheduler serves every test of the suite: SetUpTestSuite starts it once, and each test's
// SetUp skips while the pointer is null, so no test body reaches a scheduler that is not running.
class CupsPrinting : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without a scheduler or the print tools the pointer stays null, and every test is skipped
        // instead of failing.
        if (!PrivateScheduler::Available() || !HavePrintTools())
            return;
        scheduler = new PrivateScheduler(TempPath("cups"));
        // A scheduler that fails to start is deleted and nulled here, so TearDownTestSuite's
        // delete then acts on null and does nothing.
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
        // Jobs from earlier tests stay on the queue, so all counts and indices below start from
        // `before`.
        size_t before = scheduler->Arrived().size();
        int32_t counter = 0;
        ASSERT_EQ(LIBPrintDocument(PathRef(file), nullptr, QUEUE, nullptr, nullptr, 0, &counter, 0, 0, 0), 0);
        ASSERT_TRUE(scheduler->WaitForJobs(before + jobs));
        std::vector<std::string> arrived = scheduler->Arrived();
        ASSERT_EQ(arrived.size(), before + jobs);
        std::string pdf = TempPath("same.pdf");
        ASSERT_EQ(LIBPrintDocument(PathRef(file), nullptr, pdf.c_str(), nullptr, nullptr, 0, &counter, 0, 0, 0), 0);
        // Each new job is expected to hold as many sheets as the first new job; e.g. two one-sheet
        // jobs must match a two-sheet PDF file.
        ASSERT_EQ(ReadPdfSheets(pdf).count, int32_t(jobs) * ReadPdfSheets(arrived[before]).count);
        // `sheet` runs on across jobs, so the second job's first sheet is compared with the PDF
        // file's second sheet.
        int32_t sheet = 1;
        for (size_t job = before; job < arrived.size(); ++job) {
            PdfSheets sheets = ReadPdfSheets(arrived[job]);
            ASSERT_GT(sheets.count, 0) << "job " << job << " is not a PDF document";
            for (int32_t page = 1; page <= sheets.count; ++page, ++sheet) {
                // Both are rendered at 150 by 150 dpi, so their widths and dark pixels can be
                // compared directly.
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
    // Two 1728-wide pages at 204 by 98 dpi, joined by tiffcp into one two-page file, which the
    // helper expects as two jobs.
    for (uint32_t i = 0; i < 2; ++i)
        pages.push_back(WriteFaxTiff("page" + std::to_string(i), MakeTestPage(1728, 1100, i), 204, 98));
    std::string fax = TempPath("fax.tif");
    ASSERT_EQ(RunProgram({"tiffcp", pages[0], pages[1], fax}), 0);
    ExpectSameSheetsAsPdf(fax, 2);
}

TEST_F(CupsPrinting, TextFileArrivesAsOneJobWithTheSheetsOfThePdfPath)
{
    std::string text;
    // Ninety lines with tabs and CRLF endings, which the helper expects to arrive as a single job.
    for (int32_t i = 0; i < 90; ++i)
        text += "line\t" + std::to_string(i) + "\r\n";
    std::string path = TempPath("letter.txt");
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    ExpectSameSheetsAsPdf(path, 1);
}

// Returns 0 on every call, and the test expects the print to end as cancelled before any job
// reaches the queue.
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
    // Counts all jobs, finished ones included, so a cancelled job that had been submitted would
    // raise the count above `before`.
    int all = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, QUEUE, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(all, jobs);
    EXPECT_EQ(size_t(all), before);
    // The spool file the print would have written must be gone as well.
    EXPECT_TRUE(TempFilesStartingWith("lumetra-job-").empty());
}

TEST_F(CupsPrinting, DefaultDestinationAndItsMediaServeTheContext)
{
    // With null arguments the context comes from the default destination and its default media.
    intptr_t context = LIBGetPrinterDC(nullptr, nullptr);
    ASSERT_NE(context, 0);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_LOGPIXELSX), 300);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_HORZRES), 2480);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_VERTRES), 3507);
    LIBDeletePrinterDC(context);
    // The options pick Letter at 200 dpi: 8.5 by 11 inches give 1700 by 2200 pixels.
    context = LIBGetPrinterDC(QUEUE, "media=Letter Resolution=200dpi");
    ASSERT_NE(context, 0);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_HORZRES), 1700);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_VERTRES), 2200);
    LIBDeletePrinterDC(context);
    // A queue the scheduler does not know yields a zero context.
    EXPECT_EQ(LIBGetPrinterDC("lumetra-no-such-queue", nullptr), 0);
}

}
