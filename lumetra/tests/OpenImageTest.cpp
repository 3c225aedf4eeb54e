// Opening pages as images: handles, the spill file's life, screen resolutions of PCX and DCX
// pages, failures that must leave nothing behind, and the crash-regression files.
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ImageTable.h"
#include "SpillFile.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// Rows of a page with more strips than the smallest pool's spill store keeps in memory.
constexpr int32_t SPILL_TALL_PAGE = 12000;

class OpenImage : public CacheTest
{
protected:
    OpenImage() : CacheTest(256) {}

    // A one-bit PCX written by netpbm, with the given resolution fields.
    static std::vector<uint8_t> ToolPcx(int32_t xDpi, int32_t yDpi)
    {
        // Writes a 100 x 30 test page as PBM and has ppmtopcx turn it into a PCX in a second temp
        // file. If the tool fails it returns an empty vector, which callers assert against.
        std::string pbm = TempPath("page.pbm");
        std::string pcx = TempPath("page.pcx");
        WritePbm(pbm, MakeTestPage(100, 30, 3));
        if (RunProgram({"ppmtopcx", pbm}, pcx) != 0)
            return {};
        std::vector<uint8_t> bytes = ReadFile(pcx);
        // The PCX header keeps the horizontal and vertical resolution as little-endian 16-bit
        // words at bytes 12 and 14. For example, 640 is stored as 0x80 then 0x02. Values above
        // 65535 lose their high bits.
        bytes[12] = uint8_t(xDpi);
        bytes[13] = uint8_t(xDpi >> 8);
        bytes[14] = uint8_t(yDpi);
        bytes[15] = uint8_t(yDpi >> 8);
        return bytes;
    }

    // A DCX of one page holding the PCX.
    static std::vector<uint8_t> DcxOf(const std::vector<uint8_t>& pcx)
    {
        // The first four bytes are the file's signature. The next word, 12, is the offset of the
        // only page and equals the table's own size, so the PCX follows at once. The zero word
        // after it ends the page table.
        const uint8_t table[12] = {0xB1, 0x68, 0xDE, 0x3A, 12, 0, 0, 0, 0, 0, 0, 0};
        std::vector<uint8_t> bytes(sizeof table + pcx.size());
        std::copy(std::begin(table), std::end(table), bytes.begin());
        std::copy(pcx.begin(), pcx.end(), bytes.begin() + sizeof table);
        return bytes;
    }

    // Writes the bytes under a fixed temp name, so a later call with the same name replaces the
    // earlier file, as each resolution case does.
    static std::string WriteTemp(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = TempPath(name);
        WriteFile(path, bytes);
        return path;
    }

    // Writes a 1728-pixel-wide page of the given height as PBM and has pnmtotiff encode it with
    // -g3. It returns the TIFF path, or an empty string if the tool fails.
    static std::string ToolTiff(const std::string& name, int32_t height = 150)
    {
        std::string pbm = TempPath(name + ".pbm");
        std::string tiff = TempPath(name);
        WritePbm(pbm, MakeTestPage(1728, height, 5));
        return RunProgram({"pnmtotiff", "-g3", pbm}, tiff) == 0 ? tiff : std::string();
    }
};

// One pair of written resolution fields, and the pair the opened page must report for them.
struct ResolutionCase
{
    int32_t xDpi, yDpi;
    int32_t openedX, openedY;
};

TEST_F(OpenImage, ScreenResolutionsOfPcxAndDcxAreCorrected)
{
    if (!HaveProgram("ppmtopcx"))
        GTEST_SKIP() << "netpbm missing";
    // Expected per written pair: 640 x 480 opens as 67 x 67, 400 x 301 as 400 x 67, and 0 x 0 as
    // 200 x 100. That last pair is the one LIBGetPictureMetric gives a PCX whose fields are zero.
    // Each pair is checked both as a bare PCX and wrapped in a one-page DCX.
    const ResolutionCase cases[] = {
        {640, 200, 200, 200}, {640, 100, 200, 100}, {640, 480, 67, 67}, {640, 300, 67, 300},
        {500, 300, 67, 300},  {400, 301, 400, 67},  {200, 100, 200, 100}, {0, 0, 200, 100},
    };
    for (const ResolutionCase& c : cases) {
        std::vector<uint8_t> pcx = ToolPcx(c.xDpi, c.yDpi);
        ASSERT_FALSE(pcx.empty());
        for (const std::string& path : {WriteTemp("res.pcx", pcx), WriteTemp("res.dcx", DcxOf(pcx))}) {
            // LIBOpenImage answers a positive handle on success. LIBGetImageMetric answers 1 on
            // success, where LIBGetPictureMetric answers 0.
            int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
            ASSERT_GT(handle, 0) << path;
            PictureMetric metric = {};
            ASSERT_EQ(LIBGetImageMetric(handle, &metric), 1);
            EXPECT_EQ(metric.xDpi, c.openedX) << path << " " << c.xDpi << "x" << c.yDpi;
            EXPECT_EQ(metric.yDpi, c.openedY) << path << " " << c.xDpi << "x" << c.yDpi;
            LIBCloseImage(handle);
        }
    }
}

TEST_F(OpenImage, TiffResolutionIsNotCorrected)
{
    std::string tiff = ToolTiff("res.tif");
    ASSERT_FALSE(tiff.empty());
    // Tag 282 is TIFF's XResolution. A PCX page with 640 there would report 67, so reading 640
    // back shows the TIFF path leaves the value as stored.
    ASSERT_EQ(RunProgram({"tiffset", "-s", "282", "640", tiff}), 0);
    int32_t handle = LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    PictureMetric metric = {};
    LIBGetImageMetric(handle, &metric);
    EXPECT_EQ(metric.xDpi, 640);
}

TEST_F(OpenImage, HandlesAreReusedAndSpillFileEndsWithLastImage)
{
    std::string tiff = ToolTiff("page.tif", SPILL_TALL_PAGE);
    ASSERT_FALSE(tiff.empty());
    // The smallest pool, with which a page of SPILL_TALL_PAGE rows goes to a spill file.
    LIBSetCacheSize(0, 0, 0);
    // Handles count from 1 in open order.
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0), 1);
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 0, IMG_NO_READAHEAD, nullptr, 0), 2);
    // Both open images share one spill file rather than one each.
    EXPECT_EQ(SpillFiles().size(), 1u) << "two tall pages do not fit the spill store's memory";
    EXPECT_EQ(LIBCloseImage(1), 1);
    // Handle 1 is free again after its close, so the next open reuses it instead of taking 3.
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0), 1);
    // The reused slot holds the flags of this open, 0.
    EXPECT_EQ(FindImage(1)->flags, 0);
    LIBCloseImage(1);
    LIBCloseImage(2);
    // The spill file goes away once the last image using it is closed, and the next open starts a
    // fresh one.
    EXPECT_TRUE(SpillFiles().empty());
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0), 1);
    EXPECT_EQ(SpillFiles().size(), 1u) << "reopening must create a new spill file";
}

// A page that fits the pool lives in memory: no spill file is made for it.
TEST_F(OpenImage, PageThatFitsThePoolMakesNoSpillFile)
{
    std::string tiff = ToolTiff("page.tif", SPILL_TALL_PAGE);
    ASSERT_FALSE(tiff.empty());
    // A pool large enough to hold the whole tall page in memory.
    LIBSetCacheSize(4096, 0, 0);
    int32_t handle = LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
    ASSERT_EQ(handle, 1);
    EXPECT_TRUE(SpillFiles().empty());
    // Kept to compare with the same page read back from a spill file below.
    const BitImage pooled = ReadImageRows(handle);
    LIBCloseImage(handle);
    LIBSetCacheSize(0, 0, 0);
    handle = LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
    EXPECT_EQ(SpillFiles().size(), 1u);
    EXPECT_EQ(ReadImageRows(handle).bits, pooled.bits) << "a spilled page must read back as one held in memory";
    LIBCloseImage(handle);
    // Closing the spilled page removes its spill file, and no temporary file starting with ZQ may
    // remain either.
    EXPECT_TRUE(SpillFiles().empty());
    EXPECT_TRUE(TempFilesStartingWith("ZQ").empty());
}

TEST_F(OpenImage, DescriptorOpensTheSamePageAndStaysOpen)
{
    std::string tiff = ToolTiff("fd.tif");
    ASSERT_FALSE(tiff.empty());
    int32_t byPath = LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
    ASSERT_GT(byPath, 0);
    // Opens the same file a second time, by descriptor, while the by-path handle is still open.
    int descriptor = ::open(tiff.c_str(), O_RDONLY);
    ASSERT_GT(descriptor, 0);
    int32_t byDescriptor = LIBOpenImage(FileRef(descriptor), 0, 0, nullptr, 0);
    ASSERT_GT(byDescriptor, 0);
    EXPECT_EQ(ReadImageRows(byDescriptor).bits, ReadImageRows(byPath).bits);
    // close returns 0 only on a descriptor that is still open, so this shows LIBOpenImage left the
    // caller's descriptor open.
    EXPECT_EQ(::close(descriptor), 0) << "the caller's descriptor was closed";
}

TEST_F(OpenImage, FailedOpensLeaveNoImageNorSpillFile)
{
    std::string tiff = ToolTiff("one-page.tif");
    ASSERT_FALSE(tiff.empty());
    // Small files of each failing kind, paired below with the code LIBOpenImage must give for
    // each.
    std::string wave = WriteTemp("sound.wav", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    std::string lins = WriteTemp("zero.lin", {'L', 'i', 'n', 'S', 'L', 'i', 'n', 'S', 0, 0, 0, 0, 0, 0, 0, 0,
                                              0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0});
    std::string text = WriteTemp("notes.txt", std::vector<uint8_t>(64, 'x'));
    const std::pair<std::string, int32_t> cases[] = {
        {TempPath("missing.tif"), LIB_ERR_OPEN}, {wave, LIB_ERR_MEMORY}, {lins, LIB_ERR_UNSUPPORTED},
        {text, LIB_ERR_UNKNOWN_TYPE},
    };
    for (const auto& [path, code] : cases)
        EXPECT_EQ(LIBOpenImage(PathRef(path), 0, 0, nullptr, 0), code) << path;
    // Page 1 of a one-page TIFF is past the last page.
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 1, 0, nullptr, 0), LIB_ERR_PAGE);
    // No failed open may leave an image or spill file behind. The next good open still gets handle
    // 1, so no handle slot was kept either.
    EXPECT_EQ(OpenImageCount(), 0);
    EXPECT_TRUE(SpillFiles().empty());
    EXPECT_EQ(LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0), 1);
}

// Locks the first and last strip of every plane and reads all their bytes.
void LockFirstAndLastStrips(int32_t handle)
{
    PictureMetric metric = {};
    ASSERT_EQ(LIBGetImageMetric(handle, &metric), 1);
    for (int32_t plane = 0; plane < metric.planes; ++plane) {
        // With a single strip, 0 and stripCount - 1 are the same strip, which is then locked
        // twice.
        for (int32_t strip : {0, metric.stripCount - 1}) {
            // A lock answers LIB_ERR_ARGUMENT or 0 on failure, otherwise the strip's address.
            intptr_t address = LIBLockImageStrip(handle, strip, plane);
            ASSERT_NE(address, LIB_ERR_ARGUMENT);
            ASSERT_NE(address, 0);
            const auto* bytes = reinterpret_cast<const uint8_t*>(address);
            // Summing every byte of the STRIP_BLOCK_SIZE block forces each to be read, so a bad
            // address shows up here as a crash. The check on the unsigned sum itself always holds.
            unsigned sum = 0;
            for (int32_t i = 0; i < STRIP_BLOCK_SIZE; ++i)
                sum += bytes[i];
            EXPECT_GE(sum, 0u);
            // Each lock is undone before its strip is unloaded.
            LIBUnlockImageStrip(handle, strip, plane);
            LIBUnloadImageStrip(handle, strip, plane);
        }
    }
}

// Every file in the regression folder opens, page by page, without a crash or a hang; each
// page either opens and can be read strip by strip or gives a negative code.
TEST_F(OpenImage, RegressionFilesNeverCrash)
{
    // Each file goes through type detection, metric reading and opening for pages 0 to 3. The
    // first two results are ignored, since only crashes and hangs matter there.
    for (const auto& entry : std::filesystem::directory_iterator(LUMETRA_REGRESSIONS_DIR)) {
        std::string path = entry.path().string();
        LIBResolveFileType(PathRef(path));
        for (int32_t page = 0; page < 4; ++page) {
            PictureMetric metric = {};
            LIBGetPictureMetric(PathRef(path), page, &metric);
            int32_t handle = LIBOpenImage(PathRef(path), page, 0, nullptr, 0);
            if (handle > 0) {
                LockFirstAndLastStrips(handle);
                EXPECT_EQ(LIBCloseImage(handle), 1);
            } else {
                EXPECT_LT(handle, 0) << path;
            }
        }
        // Every handle opened for this file was closed above, so none may remain.
        EXPECT_EQ(OpenImageCount(), 0) << path;
    }
}

}
