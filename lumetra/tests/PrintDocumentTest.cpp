// Printing into PDF files: fax pages at their true physical size, shrunk or continued over
// sheets, inverted or centred; text files line by line; cancelled jobs leave no file.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PrintChecks.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// This is the device resolution the tests expect from the PDF destination. GoOn compares the
// context's LOGPIXELSX with it.
constexpr int32_t DPI = 300;
// An A4 sheet in points, and its printable height in device pixels at 300 dpi.
constexpr double A4_WIDTH_POINTS = 595.28;
constexpr double A4_HEIGHT_POINTS = 841.89;

class PrintIntoPdf : public testing::Test
{
protected:
    // Each test is skipped without the tools. Removing the output first means an existence check
    // only sees this test's file.
    void SetUp() override
    {
        if (!HavePrintTools())
            GTEST_SKIP() << "poppler-utils or netpbm missing";
        std::filesystem::remove(pdf);
    }

    // Every job prints to this path, passed as the destination of LIBPrintDocument.
    std::string pdf = TempPath("out.pdf");
    // The library writes a count through this pointer: 3 for a three-page fax, and 1 for a text
    // file even when it is empty or fills two sheets.
    int32_t counter = 0;

    int32_t Print(const std::string& file, int32_t options, AbortProc abort = nullptr, ProgressProc progress = nullptr,
                  intptr_t user = 0)
    {
        return LIBPrintDocument(PathRef(file), nullptr, pdf.c_str(), abort, progress, user, &counter, options, 0, 0);
    }

    // A failed or cancelled job must leave no file whose name starts with the output path and a
    // dot.
    static bool NoSpoolFilesLeft()
    {
        return TempFilesStartingWith("out.pdf.").empty();
    }
};

struct PictureCase
{
    const char* name;
    int32_t width, height, xDpi, yDpi, options;
    int32_t sheets;
    SheetPlacement placement; // where the picture lies on the first sheet
    // A value of 0 gives firstRow 0 and endRow 0 below, so the whole picture is compared with
    // sheet 1.
    int32_t rowsPerSheet;     // picture rows of a full sheet at placement.yScale
};

// The 3507 printable rows at 300 dpi hold 3507 * 196 / 300 = 2291 rows of a 196 dpi picture. 2520
// rows is about a tenth more, so it is shrunk to 216 dpi: 2520 * 300 / 216 = 3500 rows fit. 5000
// rows become 2291 + 2291 + 418 on three sheets. A leftover of 40 rows, 1.7% of a sheet, is
// dropped. For the centred case, 2541 - 2480 = 61 device pixels overhang, and half of that is
// about 20 picture columns.
TEST_F(PrintIntoPdf, FaxPagesPrintAtTrueSizeShrunkOrContinuedOverSheets)
{
    // A4 at 300 dpi: 2480 x 3507 device pixels. A fax page 1728 pixels wide at 204 dpi is
    // 2541 pixels there, so it is narrowed to 1728 * 300 / 2480 = 209 dpi unless centred.
    const std::vector<PictureCase> cases = {
        {"standard page", 1728, 1143, 204, 98, 0, 1, {209, 98}, 0},
        {"fine page", 1728, 2286, 204, 196, 0, 1, {209, 196}, 0},
        {"narrow page at true size", 800, 1000, 204, 196, 0, 1, {204, 196}, 0},
        {"centred wide page", 1728, 1143, 204, 98, PRINT_CENTER_WIDTH, 1, {204, 98, 20}, 0},
        {"a tenth too tall: shrunk", 800, 2520, 204, 196, 0, 1, {204, 216}, 0},
        {"twice too tall: continued", 800, 5000, 204, 196, 0, 3, {204, 196}, 2291},
        {"last piece below 3%: dropped", 800, 2 * 2291 + 40, 204, 196, 0, 2, {204, 196}, 2291},
        {"never fitted", 800, 2520, 204, 196, PRINT_NO_FIT_HEIGHT, 2, {204, 196}, 2291},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitImage page = MakeTestPage(c.width, c.height, uint32_t(c.height));
        std::string tiff = WriteFaxTiff("page", page, c.xDpi, c.yDpi);
        ASSERT_FALSE(tiff.empty());
        ASSERT_EQ(Print(tiff, c.options), 0);
        PdfSheets sheets = ReadPdfSheets(pdf);
        EXPECT_EQ(sheets.count, c.sheets);
        EXPECT_NEAR(sheets.widthPoints, A4_WIDTH_POINTS, 0.5);
        EXPECT_NEAR(sheets.heightPoints, A4_HEIGHT_POINTS, 0.5);
        // Only the first case checks the full sheet: 595.28 * 300 / 72 = 2480.3 and 841.89 * 300 /
        // 72 = 3507.9, so 3508 within 1.
        if (&c == &cases.front()) {
            Rendering atDeviceResolution = RenderSheet(pdf, 1, DPI, DPI);
            EXPECT_NEAR(atDeviceResolution.width, 2480, 1);
            EXPECT_NEAR(atDeviceResolution.height, 3508, 1);
        }
        // At most two sheets are compared, so the third sheet of the 5000-row case goes unchecked.
        for (int32_t sheet = 1; sheet <= std::min(sheets.count, 2); ++sheet) {
            SheetPlacement placement = c.placement;
            placement.firstRow = (sheet - 1) * c.rowsPerSheet;
            placement.endRow = sheet * c.rowsPerSheet;
            double share = MismatchShare(page, pdf, sheet, placement);
            // Checking for -1 first tells a failed rendering apart from a real mismatch.
            EXPECT_GE(share, 0.0) << "sheet " << sheet;
            EXPECT_EQ(share, 0.0) << "sheet " << sheet;
        }
        // The file is removed so the next case's pdfinfo cannot read this case's output.
        std::filesystem::remove(pdf);
    }
}

// With "sheet=picture" each sheet is its picture's physical size (to the next whole point),
// without margins: the pages of one file (a fine page and a short standard one) print whole at
// true size on sheets that differ.
TEST_F(PrintIntoPdf, SheetsOfThePicturesOwnSize)
{
    const struct
    {
        BitImage page;
        int32_t yDpi;
    } pages[] = {{MakeTestPage(1728, 2200, 1), 196}, {MakeTestPage(1728, 800, 2), 98}};
    std::vector<std::string> arguments = {"tiffcp"};
    // Using the argument count as the name suffix gives "page1" and "page2", so the second file
    // does not overwrite the first.
    for (const auto& each : pages)
        arguments.push_back(WriteFaxTiff("page" + std::to_string(arguments.size()), each.page, 204, each.yDpi));
    const std::string fax = TempPath("sizes.tif");
    arguments.push_back(fax);
    ASSERT_EQ(RunProgram(arguments), 0);
    ASSERT_EQ(LIBPrintDocument(PathRef(fax), "sheet=picture media=a4", pdf.c_str(), nullptr, nullptr, 0, &counter, 0, 0, 0), 0);
    for (int32_t sheet = 1; sheet <= 2; ++sheet) {
        SCOPED_TRACE(sheet);
        const auto& printed = pages[sheet - 1];
        const PdfSheets sheets = ReadPdfSheets(pdf, sheet);
        EXPECT_EQ(sheets.count, 2);
        EXPECT_EQ(sheets.widthPoints, std::ceil(1728 * 72.0 / 204));
        EXPECT_EQ(sheets.heightPoints, std::ceil(printed.page.height * 72.0 / printed.yDpi));
        // A placement with origin 0 and first row 0 asserts that the picture starts at the sheet's
        // corner, with no margin.
        EXPECT_EQ(MismatchShare(printed.page, pdf, sheet, SheetPlacement{204, printed.yDpi}), 0.0);
    }
}

TEST_F(PrintIntoPdf, InversionFollowsThePicturesSenseOfBlack)
{
    BitImage page = MakeTestPage(600, 700, 7);
    const std::string minIsWhite = WriteFaxTiff("white", page, 200, 200);
    const std::string minIsBlack = WriteFaxTiff("black", page, 200, 200, true);
    struct Case
    {
        std::string file;
        int32_t options;
        bool inverted;
    };
    // Both encodings of one picture must print alike, and only PRINT_INVERT flips the result.
    for (const Case& c : {Case{minIsWhite, 0, false}, Case{minIsBlack, 0, false}, Case{minIsWhite, PRINT_INVERT, true},
                          Case{minIsBlack, PRINT_INVERT, true}}) {
        SCOPED_TRACE(c.file + (c.inverted ? " inverted" : ""));
        ASSERT_EQ(Print(c.file, c.options), 0);
        SheetPlacement placement{200, 200};
        placement.inverted = c.inverted;
        EXPECT_EQ(MismatchShare(page, pdf, 1, placement), 0.0);
    }
}

struct ProgressLog
{
    std::vector<int32_t> values;
    bool sawPercentPast100 = false;
};

// A value of 0 is ignored and repeats are collapsed, so each distinct step is logged once. A
// percent of 101 still passes; only a higher one sets the flag.
void LogProgress(intptr_t user, int32_t value, int32_t percent)
{
    auto* log = reinterpret_cast<ProgressLog*>(user);
    if (value != 0 && (log->values.empty() || log->values.back() != value))
        log->values.push_back(value);
    log->sawPercentPast100 = log->sawPercentPast100 || percent > 101;
}

TEST_F(PrintIntoPdf, ThreePageFileGivesThreeSheetsInOneFileWithPageProgress)
{
    std::vector<std::string> pages;
    for (uint32_t i = 0; i < 3; ++i)
        pages.push_back(WriteFaxTiff("page" + std::to_string(i), MakeTestPage(400, 300, i), 204, 98));
    std::string multi = TempPath("three.tif");
    ASSERT_EQ(RunProgram({"tiffcp", pages[0], pages[1], pages[2], multi}), 0);
    ProgressLog log;
    // The log's address travels as the user value and is cast back in LogProgress.
    ASSERT_EQ(Print(multi, 0, nullptr, LogProgress, reinterpret_cast<intptr_t>(&log)), 0);
    EXPECT_EQ(ReadPdfSheets(pdf).count, 3);
    EXPECT_EQ(counter, 3);
    // For pages 1 to 3 the log must hold ~0 once, then n followed by ~n for each page, in page
    // order.
    EXPECT_EQ(log.values, (std::vector<int32_t>{~0, 1, ~1, 2, ~2, 3, ~3}));
    EXPECT_FALSE(log.sawPercentPast100);
}

// The percentage of a page counts the rows drawn so far: it ends at 100 exactly, also for
// pictures of one strip of one or ten rows.
TEST_F(PrintIntoPdf, PagePercentagesEndAtHundred)
{
    // One row and ten rows test pictures whose single strip ends the page at once.
    for (int32_t height : {1, 10, 300}) {
        SCOPED_TRACE(height);
        std::string tiff = WriteFaxTiff("rows", MakeTestPage(400, height, 5), 204, 98);
        int32_t image = LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
        ASSERT_GT(image, 0);
        std::vector<int32_t> percents;
        // The lambda captures nothing, so it converts to the plain function pointer the progress
        // argument takes.
        auto record = [](intptr_t user, int32_t, int32_t percent) {
            reinterpret_cast<std::vector<int32_t>*>(user)->push_back(percent);
        };
        // PRINT_OPEN_IMAGE makes the first argument an open image handle instead of a path.
        ASSERT_EQ(LIBPrintDocument(uintptr_t(image), nullptr, pdf.c_str(), nullptr, record,
                                   reinterpret_cast<intptr_t>(&percents), &counter, PRINT_OPEN_IMAGE, 0, 0),
                  0);
        LIBCloseImage(image);
        ASSERT_FALSE(percents.empty());
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.back(), 100);
        std::filesystem::remove(pdf);
    }
}

// A picture file whose first page cannot be opened prints nothing and says why; a page
// missing after the first ends printing with success.
TEST_F(PrintIntoPdf, BrokenFirstPageGivesItsCode)
{
    // A directory that names its compression and nothing else: no page can be made of it.
    std::string broken = TempPath("broken.tif");
    // The file must still be taken as TIFF, as the next assertion checks, so the failure comes
    // from opening its page and not from its type.
    WriteFile(broken, {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 3, 1, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(LIBResolveFileType(PathRef(broken)), FT_TIFF);
    int32_t code = LIBOpenImage(PathRef(broken), 0, 0, nullptr, 0);
    ASSERT_LT(code, 0);
    // The print returns exactly the negative code that opening the image gave.
    EXPECT_EQ(Print(broken, 0), code);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(NoSpoolFilesLeft());

    // A good file printed right after the failure checks that the failed job left nothing that
    // blocks the next one.
    std::string one = WriteFaxTiff("one", MakeTestPage(400, 300, 2), 204, 98);
    EXPECT_EQ(Print(one, 0), 0);
    EXPECT_EQ(ReadPdfSheets(pdf).count, 1);
}

// A text file at a path longer than the 119 bytes of a document name prints; its job is
// named by the path's first 119 bytes.
TEST_F(PrintIntoPdf, TextFileAtALongPathPrints)
{
    // The folder name alone is 100 bytes, so the full path exceeds 119 bytes wherever the temp
    // directory is.
    std::string folder = TempPath(std::string(100, 'd'));
    std::filesystem::create_directory(folder);
    std::string path = folder + "/" + std::string(60, 'n') + ".txt";
    // CR LF splits the lines, and a last line without an ending still prints.
    WriteFile(path, {'a', 'b', '\r', '\n', 'c'});
    ASSERT_EQ(Print(path, 0), 0);
    EXPECT_EQ(PdfTextLines(pdf), (std::vector<std::string>{"ab", "c"}));
    std::filesystem::remove(pdf);
    std::string tiff = folder + "/" + std::string(60, 'p') + ".tif";
    std::filesystem::copy_file(WriteFaxTiff("page", MakeTestPage(64, 64, 1), 204, 98), tiff);
    EXPECT_EQ(Print(tiff, 0), 0);
}

int32_t CancelAtOnce(intptr_t, int32_t)
{
    return 0;
}

// Returns nonzero only when the code is 0 and the context reports 300 dpi. The job therefore
// succeeds only if the abort procedure receives the printer context.
int32_t GoOn(intptr_t printerContext, int32_t code)
{
    return code == 0 && LIBGetPrinterCaps(printerContext, PRINTER_LOGPIXELSX) == DPI;
}

TEST_F(PrintIntoPdf, CancelledJobsLeaveNoFileAndTheAbortProcedureSeesTheContext)
{
    std::string tiff = WriteFaxTiff("page", MakeTestPage(400, 300, 1), 204, 98);
    std::string text = TempPath("cancel.txt");
    WriteFile(text, {'a', 'b', '\r', '\n'});
    for (const std::string& file : {tiff, text}) {
        SCOPED_TRACE(file);
        // Returning 0 at once cancels the job before any output is kept.
        EXPECT_EQ(Print(file, 0, CancelAtOnce), LIB_ERR_PRINT_CANCELLED);
        EXPECT_FALSE(std::filesystem::exists(pdf));
        EXPECT_TRUE(NoSpoolFilesLeft());
        EXPECT_EQ(Print(file, 0, GoOn), 0);
        EXPECT_EQ(ReadPdfSheets(pdf).count, 1);
        std::filesystem::remove(pdf);
    }
}

TEST_F(PrintIntoPdf, TextFilesPrintTheirLinesInOrderWithTabsExpanded)
{
    // 130 numbered lines fill the first sheet and run on to the second.
    std::string text;
    std::vector<std::string> expected;
    for (int32_t i = 0; i < 130; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
        expected.push_back("line " + std::to_string(i));
    }
    // The string is split after \x1a because a hex escape would otherwise swallow the following
    // "a". \x1a ends the text, so "after the end" never prints.
    text += "first line\r\n"
            "a\tb\r\n"
            "\r\n" +
            std::string(85, 'x') + "\r\n"
            "caf\xe9 au lait\r\n"
            "last\x1a" "after the end";
    // The tab expands to column 8, and the Latin-1 byte e9 comes back from pdftotext as UTF-8 é.
    for (const char* line : {"first line", "a       b", "", "", "xxxxx", "caf\xc3\xa9 au lait", "last"})
        expected.push_back(line);
    // Index 133 is the 85-character line. 80 characters fill a line and the other 5 wrap to index
    // 134.
    expected[133] = std::string(80, 'x');
    std::string path = TempPath("letter.txt");
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(Print(path, 0), 0);
    EXPECT_EQ(counter, 1);
    PdfSheets sheets = ReadPdfSheets(pdf);
    EXPECT_EQ(sheets.count, 2);
    std::vector<std::string> lines = PdfTextLines(pdf);
    // The form feed that marks a new sheet is stripped so lines compare the same on either sheet.
    for (std::string& line : lines)
        if (!line.empty() && line[0] == '\f')
            line.erase(0, 1);
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST_F(PrintIntoPdf, EmptyTextPrintsNothingAndSucceeds)
{
    std::string path = TempPath("empty.txt");
    // The end-of-text byte comes first, so nothing prints and no PDF is made, yet the count is
    // still 1.
    WriteFile(path, {0x1a, 'x'});
    EXPECT_EQ(Print(path, 0), 0);
    EXPECT_EQ(counter, 1);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintIntoPdf, RefusalsPrintNothing)
{
    // With PRINT_OPEN_IMAGE, 77 is read as an image handle, and no image with that handle was
    // opened here.
    EXPECT_EQ(LIBPrintDocument(77, nullptr, pdf.c_str(), nullptr, nullptr, 0, &counter, PRINT_OPEN_IMAGE, 0, 0),
              LIB_ERR_ARGUMENT);
    EXPECT_EQ(Print(TempPath("missing.tif"), 0), LIB_ERR_OPEN);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    std::string tiff = WriteFaxTiff("page", MakeTestPage(64, 64, 1), 204, 98);
    // A destination naming no existing queue fails with its own code.
    EXPECT_EQ(LIBPrintDocument(PathRef(tiff), nullptr, "lumetra-no-such-queue", nullptr, nullptr, 0, &counter, 0, 0, 0),
              LIB_ERR_NO_PRINTER);
}

TEST_F(PrintIntoPdf, StripThatCannotBeLockedFailsTheJobAndLeavesNoFile)
{
    std::string tiff = WriteFaxTiff("page", MakeTestPage(64, 64, 1), 204, 98);
    int32_t image = LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
    ASSERT_GT(image, 0);
    std::vector<int32_t> lent;
    // Allocation is taken until it fails, so no cache slot is left for locking a strip. The slots
    // are returned and the image closed at the end.
    for (int32_t id; (id = LIBCacheAllocate()) >= 0;)
        lent.push_back(id);
    EXPECT_EQ(LIBPrintDocument(uintptr_t(image), nullptr, pdf.c_str(), nullptr, nullptr, 0, &counter, PRINT_OPEN_IMAGE,
                               0, 0),
              LIB_ERR_PRINT);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(NoSpoolFilesLeft());
    for (int32_t id : lent)
        LIBCacheDeAllocate(id);
    LIBCloseImage(image);
}

// Media names as print options spell them, in any letter case, choose their sheet.
TEST_F(PrintIntoPdf, MediaNamesInTheirUsualSpellings)
{
    struct Case
    {
        const char* media;
        // Pixels are inches or millimetres times 300. Letter 8.5 by 11 in gives 2550 by 3300,
        // legal at 14 in gives 4200, and A5's 148 mm gives 148 / 25.4 * 300 = 1748.
        int32_t width, height; // printable pixels at 300 dpi
    } cases[] = {{"letter", 2550, 3300},  {"Letter", 2550, 3300},    {"LETTER", 2550, 3300},
                 {"na-letter", 2550, 3300}, {"na_letter_8.5x11in", 2550, 3300}, {"legal", 2550, 4200},
                 {"a5", 1748, 2480},      {"A5", 1748, 2480},        {"a4", 2480, 3507},
                 {"iso_a5_148x210mm", 1748, 2480}};
    for (const Case& c : cases) {
        intptr_t context = LIBGetPrinterDC(pdf.c_str(), ("media=" + std::string(c.media)).c_str());
        ASSERT_NE(context, 0) << c.media;
        EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_HORZRES), c.width) << c.media;
        EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_VERTRES), c.height) << c.media;
        LIBDeletePrinterDC(context);
    }
}

TEST_F(PrintIntoPdf, OpenImagePrintsAndTheContextAnswersTheDeviceMode)
{
    BitImage page = MakeTestPage(500, 400, 3);
    std::string tiff = WriteFaxTiff("page", page, 100, 50);
    int32_t image = LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
    ASSERT_GT(image, 0);
    EXPECT_EQ(LIBPrintDocument(uintptr_t(image), "media=Letter Resolution=150dpi", pdf.c_str(), nullptr, nullptr, 0,
                               &counter, PRINT_OPEN_IMAGE, 0, 0),
              0);
    LIBCloseImage(image);
    EXPECT_EQ(counter, 1);
    PdfSheets sheets = ReadPdfSheets(pdf);
    // Letter is 8.5 by 11 inches, which is 612 by 792 points.
    EXPECT_NEAR(sheets.widthPoints, 612, 0.5);
    EXPECT_NEAR(sheets.heightPoints, 792, 0.5);
    EXPECT_EQ(MismatchShare(page, pdf, 1, SheetPlacement{100, 50}), 0.0);

    // Separate x and y resolutions give 8.5 * 150 = 1275 and 11 * 75 = 825 pixels.
    intptr_t context = LIBGetPrinterDC(pdf.c_str(), "media=Letter printer-resolution=150x75dpi");
    ASSERT_NE(context, 0);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_LOGPIXELSX), 150);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_LOGPIXELSY), 75);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_HORZRES), 1275);
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_VERTRES), 825);
    EXPECT_EQ(LIBDeletePrinterDC(context), 1);
    // After deletion, the same context value is refused as an argument.
    EXPECT_EQ(LIBGetPrinterCaps(context, PRINTER_HORZRES), LIB_ERR_ARGUMENT);
}

}
