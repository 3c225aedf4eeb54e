// What the exports do when the spill file cannot take a strip (a full temporary folder, a
// file-size limit) or give one back, and when the caller's procedures close images while an
// export runs: the whole job or an error that says why, never lost strips nor freed memory in use.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ImageTable.h"
#include "PrintChecks.h"
#include "RenderTestSupport.h"
#include "SpillFile.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// While it lives, no file may grow beyond `bytes`, and going past the limit is an error
// rather than a signal, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        ::getrlimit(RLIMIT_FSIZE, &original);
        rlimit limit = original;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &original);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*previousHandler)(int);
    rlimit original = {};
};

// A limit that a saved page and a printed sheet stay under, while every block of the spill file
// (those past the blocks the spill store keeps in memory) lies beyond it.
constexpr rlim_t BELOW_THE_SPILL_FILE = rlim_t(1) << 20;
static_assert(BELOW_THE_SPILL_FILE < rlim_t(SPILL_MEMORY_MINIMUM_BLOCKS) * STRIP_BLOCK_SIZE);

PictureMetric TiffTarget(int32_t handle, int32_t compression)
{
    PictureMetric target = {};
    LIBGetImageMetric(handle, &target);
    target.fileType = FT_TIFF;
    target.compression = compression;
    target.boundsLeft = target.boundsTop = target.boundsRight = target.boundsBottom = 0;
    return target;
}

int32_t Save(int32_t handle, const std::string& path, ProgressProc progress = nullptr, intptr_t user = 0)
{
    PictureMetric target = TiffTarget(handle, CMP_T4_2D);
    return LIBSaveImage(1, handle, path.c_str(), &target, progress, user, 0);
}

// The saved file, opened again by the library.
BitImage Reopened(const std::string& path)
{
    int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
    if (handle <= 0)
        return {};
    BitImage rows = ReadImageRows(handle);
    LIBCloseImage(handle);
    return rows;
}

PictureMetric TextMetric()
{
    PictureMetric metric = {};
    metric.rowBytes = 80;
    metric.stripRows = 64;
    metric.stripCount = 1;
    metric.planes = 1;
    metric.bitsPerPixel = 1;
    return metric;
}

const BitImage& TestPage()
{
    static const BitImage page = MakeTestPage(1728, 1100, 7);
    return page;
}

class ExportSafety : public CacheTest
{
protected:
    ExportSafety() : CacheTest(64) {} // four blocks: a page of 18 strips must use the spill store

    // An image holding as many written strips as the spill store keeps in memory, so that
    // every strip written back later must go to the spill file.
    static int32_t FillSpillMemory()
    {
        PictureMetric metric = BlankMetric(1728, SPILL_MEMORY_MINIMUM_BLOCKS * 64);
        const int32_t filler = LIBCreateImage(&metric, IMG_NO_READAHEAD);
        for (int32_t strip = 0; strip < metric.stripCount; ++strip) {
            LIBLockImageStrip(filler, strip, 0);
            LIBContaminateImageStrip(filler, strip, 0);
            LIBUnlockImageStrip(filler, strip, 0);
            LIBUnloadImageStrip(filler, strip, 0);
        }
        LIBFlushContaminatedImage(filler);
        return filler;
    }

    const BitImage& page = TestPage();
};

TEST_F(ExportSafety, StripThatCannotLeaveMemoryStaysChangedAndLockingFails)
{
    FillSpillMemory();
    PictureMetric metric = BlankMetric(1728, 12 * 64);
    const int32_t image = LIBCreateImage(&metric, IMG_NO_READAHEAD);
    ASSERT_EQ(image, 2);
    int32_t failedStrip = -1;
    {
        const FileSizeLimit full(0);
        for (int32_t strip = 0; strip < metric.stripCount && failedStrip < 0; ++strip) {
            intptr_t address = LIBLockImageStrip(image, strip, 0);
            if (address == 0) {
                failedStrip = strip;
                break;
            }
            std::memset(reinterpret_cast<uint8_t*>(address), 0x30 + strip, STRIP_BLOCK_SIZE);
            LIBContaminateImageStrip(image, strip, 0);
            LIBUnlockImageStrip(image, strip, 0);
            LIBUnloadImageStrip(image, strip, 0);
        }
        EXPECT_EQ(LIBFlushContaminatedImage(image), LIB_ERR_SPILL_WRITE);
    }
    ASSERT_GT(failedStrip, 0) << "the spill file never had to take a strip";
    EXPECT_EQ(LIBFlushContaminatedImage(image), 1);
    for (int32_t strip = 0; strip < failedStrip; ++strip) {
        intptr_t address = LIBLockImageStrip(image, strip, 0);
        ASSERT_GT(address, 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(address);
        EXPECT_EQ(bytes[0], 0x30 + strip) << "strip " << strip << " was lost";
        EXPECT_EQ(bytes[STRIP_BLOCK_SIZE - 1], 0x30 + strip) << strip;
        LIBUnlockImageStrip(image, strip, 0);
        LIBUnloadImageStrip(image, strip, 0);
    }
}

// The limit lets the saved file through but not the changed strips that the save must first
// write to the spill file.
TEST_F(ExportSafety, SaveThatNeedsAFullSpillFileFailsAndLeavesNoFile)
{
    FillSpillMemory();
    const int32_t image = ImageOf(page); // its last strips are changed in the cache
    ASSERT_EQ(image, 2);
    const std::string path = TempPath("spill-full.tif");
    int32_t result;
    {
        const FileSizeLimit full(BELOW_THE_SPILL_FILE);
        result = Save(image, path);
    }
    EXPECT_EQ(result, LIB_ERR_SPILL_WRITE);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(Save(image, path), 0);
    EXPECT_LT(std::filesystem::file_size(path), BELOW_THE_SPILL_FILE);
    EXPECT_EQ(Reopened(path).bits, page.bits);
}

// How the spill file fails an export: it cannot grow, so a changed strip cannot leave memory
// for it (a file-size limit stands in for a full folder); or it lost its blocks, so a strip
// cannot be read back.
enum class SpillFault
{
    CannotGrow,
    CannotReadBack
};

// What the exports work on: the spill store's memory is taken by a filler image, so the homes of
// the strips of `image` (the test page) and of `text` (the lines of `textPath`) lie in the
// spill file.
struct SpillScene
{
    int32_t image = 0;
    int32_t text = 0;
    std::string textPath = TempPath("lines.txt");
    std::string pagePath = TempPath("page.tif"); // the test page, to be opened
    std::string saved = TempPath("spill-failed.tif");
    std::string pdf = TempPath("spill-failed.pdf");
};

struct SpillCase
{
    const char* name;
    bool readsStrips; // else it only writes strips, and only a spill file that cannot grow fails it
    int32_t (*call)(const SpillScene&);
};

int32_t PrintInto(const std::string& pdf, uintptr_t document, int32_t options)
{
    int32_t counter = 0;
    return LIBPrintDocument(document, nullptr, pdf.c_str(), nullptr, nullptr, 0, &counter, options, 0, 0);
}

const SpillCase SPILL_CASES[] = {
    {"Display", true,
     [](const SpillScene& s) {
         ScaleSolution scale;
         LIBMapSolve(LUMETRA_RATIO(1, 1), &scale);
         const LumetraBitmap bitmap = {0, 1728, 1100, 216, 1, 1, nullptr};
         std::vector<uint8_t> bits(216 * 1100);
         const LumetraRect all = {0, 0, 1728, 1100};
         return LIBConstructBitmap(s.image, &scale, &scale, bits.data(), &bitmap, &all, &all, nullptr);
     }},
    {"LoadStrip", true, [](const SpillScene& s) { return LIBLoadImageStrip(s.image, 0, 0); }},
    {"PrintImage", true, [](const SpillScene& s) { return PrintInto(s.pdf, uintptr_t(s.image), PRINT_OPEN_IMAGE); }},
    {"Save", true, [](const SpillScene& s) { return Save(s.image, s.saved); }},
    {"Rotate", true, [](const SpillScene& s) { return LIBRotateImage(s.image, REORIENT_ROTATE, nullptr, nullptr, 0); }},
    {"VerMirror", true,
     [](const SpillScene& s) { return LIBVerMirrorImage(s.image, REORIENT_VER_MIRROR, nullptr, nullptr, 0); }},
    {"HorMirror", true, [](const SpillScene& s) { return LIBHorMirrorImage(s.image, nullptr, nullptr, 0); }},
    {"TextLine", true,
     [](const SpillScene& s) {
         char line[81];
         return LIBGetTextLine(s.text, PathRef(s.textPath), 0, line, 80);
     }},
    {"Open", false, [](const SpillScene& s) { return LIBOpenImage(PathRef(s.pagePath), 0, 0, nullptr, 0); }},
    {"PrintFile", false, [](const SpillScene& s) { return PrintInto(s.pdf, PathRef(s.pagePath), 0); }},
    {"OpenText", false,
     [](const SpillScene& s) {
         PictureMetric metric = TextMetric();
         return LIBOpenText(PathRef(s.textPath), 0, 0, 0xFFFFFFFF, &metric);
     }},
    {"CacheAllocate", false, [](const SpillScene&) { return LIBCacheAllocate(); }},
    {"Flush", false, [](const SpillScene&) { return LIBFlushContaminatedImage(0); }},
};

void PrintTo(const SpillCase& c, std::ostream* out)
{
    *out << c.name;
}

void PrintTo(SpillFault fault, std::ostream* out)
{
    *out << (fault == SpillFault::CannotGrow ? "cannot grow" : "cannot read back");
}

std::vector<SpillCase> CasesReadingStrips()
{
    std::vector<SpillCase> reading;
    for (const SpillCase& c : SPILL_CASES)
        if (c.readsStrips)
            reading.push_back(c);
    return reading;
}

class SpillFailure : public ExportSafety, public testing::WithParamInterface<std::tuple<SpillFault, SpillCase>>
{
protected:
    SpillScene MakeScene()
    {
        SpillScene scene;
        const std::string text = "first line\r\nsecond line\r\n";
        WriteFile(scene.textPath, std::vector<uint8_t>(text.begin(), text.end()));
        const int32_t source = ImageOf(page);
        EXPECT_EQ(Save(source, scene.pagePath), 0);
        LIBCloseImage(source);
        FillSpillMemory();
        PictureMetric metric = TextMetric();
        scene.text = LIBOpenText(PathRef(scene.textPath), 0, 0, 0xFFFFFFFF, &metric);
        scene.image = ImageOf(page); // the text's strip leaves the cache for the spill file
        return scene;
    }

    // Marks every strip in the cache changed, so that any block an export needs must first
    // be written to the spill file.
    static void ChangeEveryCachedStrip(const SpillScene& scene)
    {
        for (int32_t strip = 0; strip < BlankMetric(1728, 1100).stripCount; ++strip)
            LIBContaminateImageStrip(scene.image, strip, 0);
        LIBContaminateImageStrip(scene.text, 0, 0);
    }

    // Cuts the spill file to nothing, so that none of its blocks can be read back.
    static void CutSpillFile()
    {
        const std::vector<std::string> files = SpillFiles();
        ASSERT_EQ(files.size(), 1u);
        ASSERT_EQ(::truncate(files.front().c_str(), 0), 0);
    }
};

TEST_P(SpillFailure, ReachesTheCallerAsTheSpillFilesCode)
{
    const auto& [fault, c] = GetParam();
    const SpillScene scene = MakeScene();
    ASSERT_GT(scene.text, 0);
    ASSERT_GT(scene.image, 0);
    const int32_t images = OpenImageCount();
    int32_t result;
    if (fault == SpillFault::CannotGrow) {
        ChangeEveryCachedStrip(scene);
        const FileSizeLimit full(BELOW_THE_SPILL_FILE);
        result = c.call(scene);
    } else {
        ASSERT_EQ(LIBFlushContaminatedImage(0), 1);
        CutSpillFile();
        result = c.call(scene);
    }
    EXPECT_EQ(result, fault == SpillFault::CannotGrow ? LIB_ERR_SPILL_WRITE : LIB_ERR_SPILL_OPEN);
    EXPECT_EQ(OpenImageCount(), images) << "a failed export leaves no image behind";
    EXPECT_FALSE(std::filesystem::exists(scene.saved));
    EXPECT_FALSE(std::filesystem::exists(scene.pdf));
    if (fault == SpillFault::CannotGrow) {
        EXPECT_EQ(ReadImageRows(scene.image).bits, page.bits) << "a changed strip was lost";
    }
}

std::string SpillCaseName(const testing::TestParamInfo<std::tuple<SpillFault, SpillCase>>& info)
{
    return std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(CannotGrow, SpillFailure,
                         testing::Combine(testing::Values(SpillFault::CannotGrow), testing::ValuesIn(SPILL_CASES)),
                         SpillCaseName);
INSTANTIATE_TEST_SUITE_P(CannotReadBack, SpillFailure,
                         testing::Combine(testing::Values(SpillFault::CannotReadBack),
                                          testing::ValuesIn(CasesReadingStrips())),
                         SpillCaseName);

// The procedures close the image that the export works on the first time they are called.
struct Closer
{
    int32_t handle;
    int32_t calls = 0;
};

void CloseOnProgress(intptr_t user, int32_t, int32_t)
{
    auto* closer = reinterpret_cast<Closer*>(user);
    if (closer->calls++ == 0) {
        EXPECT_EQ(LIBCloseImage(closer->handle), 1);
    }
}

int32_t CloseOnContinue(intptr_t user)
{
    CloseOnProgress(user, 0, 0);
    return 1;
}

// An abort procedure is given no caller's value; it closes through this closer.
Closer* abortCloser = nullptr;

int32_t CloseOnAbort(intptr_t, int32_t)
{
    return CloseOnContinue(reinterpret_cast<intptr_t>(abortCloser));
}

// The caller's procedures given to an export; any may be none.
struct Procedures
{
    ContinueProc proceed = nullptr;
    ProgressProc progress = nullptr;
    AbortProc abort = nullptr;
    intptr_t user = 0;
};

enum class Closing
{
    Continue,
    Progress,
    Abort
};

struct ClosingCase
{
    const char* name;
    Closing closing;             // the procedure that closes the image
    bool callsProcedures;        // else the export is given the procedures but never calls them
    int32_t (*call)(int32_t image, const Procedures&);
    std::vector<uint8_t> (*made)(int32_t result); // the rows or the sheet the call made
};

std::string ClosingSavePath()
{
    return TempPath("closing.tif");
}

std::string ClosingPdf()
{
    return TempPath("closing.pdf");
}

std::vector<uint8_t> ImageRows(int32_t result)
{
    return ReadImageRows(result).bits;
}

std::vector<uint8_t> SavedRows(int32_t)
{
    return Reopened(ClosingSavePath()).bits;
}

std::vector<uint8_t> PrintedSheet(int32_t)
{
    return RenderSheet(ClosingPdf(), 1, 30, 30).dark;
}

int32_t SaveCall(int32_t image, const Procedures& p)
{
    return Save(image, ClosingSavePath(), p.progress, p.user);
}

int32_t RotateCall(int32_t image, const Procedures& p)
{
    return LIBRotateImage(image, REORIENT_ROTATE, p.proceed, p.progress, p.user);
}

int32_t VerMirrorCall(int32_t image, const Procedures& p)
{
    return LIBVerMirrorImage(image, REORIENT_VER_MIRROR | REORIENT_HOR_MIRROR, p.proceed, p.progress, p.user);
}

int32_t HorMirrorCall(int32_t image, const Procedures& p)
{
    return LIBHorMirrorImage(image, p.proceed, p.progress, p.user);
}

int32_t PrintCall(int32_t image, const Procedures& p)
{
    int32_t counter = 0;
    return LIBPrintDocument(uintptr_t(image), nullptr, ClosingPdf().c_str(), p.abort, p.progress, p.user, &counter,
                            PRINT_OPEN_IMAGE, 0, 0);
}

const ClosingCase CLOSING_CASES[] = {
    {"SaveProgress", Closing::Progress, true, SaveCall, SavedRows},
    {"RotateContinue", Closing::Continue, true, RotateCall, ImageRows},
    {"RotateProgress", Closing::Progress, true, RotateCall, ImageRows},
    {"VerMirrorContinue", Closing::Continue, true, VerMirrorCall, ImageRows},
    {"VerMirrorProgress", Closing::Progress, true, VerMirrorCall, ImageRows},
    {"HorMirrorContinue", Closing::Continue, false, HorMirrorCall, ImageRows},
    {"HorMirrorProgress", Closing::Progress, false, HorMirrorCall, ImageRows},
    {"PrintAbort", Closing::Abort, true, PrintCall, PrintedSheet},
    {"PrintProgress", Closing::Progress, true, PrintCall, PrintedSheet},
};

void PrintTo(const ClosingCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClosingProcedure : public ExportSafety, public testing::WithParamInterface<ClosingCase>
{
};

// The image is the only one open, so carrying the close out at once would free the cache
// under the export (the address sanitizer build sees any use of freed memory).
TEST_P(ClosingProcedure, LeavesTheExportItsImageUntilItReturns)
{
    const ClosingCase& c = GetParam();
    if (c.made == PrintedSheet && !HavePrintTools())
        GTEST_SKIP() << "poppler-utils or netpbm missing";
    const int32_t undisturbed = c.call(ImageOf(page), {});
    const std::vector<uint8_t> expected = c.made(undisturbed);
    ASSERT_FALSE(expected.empty());
    CloseEveryImage();

    const int32_t image = ImageOf(page);
    Closer closer{image};
    abortCloser = &closer;
    Procedures procedures;
    procedures.user = reinterpret_cast<intptr_t>(&closer);
    switch (c.closing) {
    case Closing::Continue:
        procedures.proceed = CloseOnContinue;
        break;
    case Closing::Progress:
        procedures.progress = CloseOnProgress;
        break;
    case Closing::Abort:
        procedures.abort = CloseOnAbort;
        break;
    }
    const int32_t result = c.call(image, procedures);
    EXPECT_EQ(result, undisturbed);
    EXPECT_EQ(c.made(result), expected);
    PictureMetric metric;
    if (!c.callsProcedures) {
        EXPECT_EQ(closer.calls, 0);
        EXPECT_EQ(LIBGetImageMetric(image, &metric), 1);
        return;
    }
    EXPECT_GT(closer.calls, 0);
    EXPECT_EQ(LIBGetImageMetric(image, &metric), LIB_ERR_ARGUMENT) << "the close is carried out when the export returns";
    EXPECT_EQ(OpenImageCount(), result > 0 ? 1 : 0);
    if (OpenImageCount() == 0) {
        EXPECT_TRUE(SpillFiles().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, ClosingProcedure, testing::ValuesIn(CLOSING_CASES),
                         [](const testing::TestParamInfo<ClosingCase>& info) { return std::string(info.param.name); });

TEST_F(ExportSafety, OpenWhoseProgressClosesTheNewImageFails)
{
    const std::string pbm = TempPath("opened.pbm");
    const std::string tiff = TempPath("opened.tif");
    WritePbm(pbm, page);
    ASSERT_EQ(RunProgram({"pnmtotiff", "-g4", pbm}, tiff), 0);
    Closer closer{1};
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 0, 0, CloseOnProgress, reinterpret_cast<intptr_t>(&closer)), LIB_ERR_ARGUMENT);
    EXPECT_GT(closer.calls, 0);
    EXPECT_EQ(OpenImageCount(), 0);
    EXPECT_TRUE(SpillFiles().empty());
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 0, 0, CloseOnProgress, reinterpret_cast<intptr_t>(&closer)), 1)
        << "a close refused for a closed image must not stop the next open";
}

}
