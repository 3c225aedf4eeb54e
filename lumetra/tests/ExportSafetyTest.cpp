// What the exports do when the spill file cannot take a strip (a full temporary folder, a
// file-size limit) and when the caller's procedures close images while an export runs: an
// error or the whole job, never lost strips nor freed memory in use.
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "ImageTable.h"
#include "RenderTestSupport.h"
#include "StripCache.h"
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

class ExportSafety : public testing::Test
{
protected:
    void SetUp() override
    {
        CloseEveryImage();
        LIBSetCacheSize(64, 0, 0); // four blocks: a page of 18 strips must use the spill file
    }
    void TearDown() override { CloseEveryImage(); }

    static PictureMetric TiffTarget(int32_t handle, int32_t compression)
    {
        PictureMetric target = {};
        LIBGetImageMetric(handle, &target);
        target.fileType = FT_TIFF;
        target.compression = compression;
        target.boundsLeft = target.boundsTop = target.boundsRight = target.boundsBottom = 0;
        return target;
    }

    static int32_t Save(int32_t handle, const std::string& path, ProgressProc progress = nullptr, intptr_t user = 0)
    {
        PictureMetric target = TiffTarget(handle, CMP_T4_2D);
        return LIBSaveImage(1, handle, path.c_str(), &target, progress, user, 0);
    }

    // The saved file, opened again by the library.
    static BitImage Reopened(const std::string& path)
    {
        int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
        if (handle <= 0)
            return {};
        BitImage rows = ReadImageRows(handle);
        LIBCloseImage(handle);
        return rows;
    }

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

    const BitImage page = MakeTestPage(1728, 1100, 7);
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
        EXPECT_EQ(CacheShortage(), LIB_ERR_SPILL_WRITE);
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

TEST_F(ExportSafety, SaveThatNeedsAFullSpillFileFailsAndLeavesNoFile)
{
    FillSpillMemory();
    const int32_t image = ImageOf(page); // its last strips are changed in the cache
    ASSERT_EQ(image, 2);
    const std::string path = TempPath("spill-full.tif");
    int32_t result;
    {
        const FileSizeLimit full(0);
        result = Save(image, path);
    }
    EXPECT_EQ(result, LIB_ERR_SPILL_WRITE);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(Save(image, path), 0);
    EXPECT_EQ(Reopened(path).bits, ReadImageRows(image).bits);
}

TEST_F(ExportSafety, RotationThatNeedsAFullSpillFileFailsAndMakesNoImage)
{
    FillSpillMemory();
    const int32_t image = ImageOf(page);
    ASSERT_EQ(LIBFlushContaminatedImage(0), 1);
    const int32_t reference = LIBRotateImage(image, REORIENT_ROTATE, nullptr, nullptr, 0);
    ASSERT_GT(reference, 0);
    const BitImage turned = ReadImageRows(reference);
    LIBCloseImage(reference);
    int32_t result;
    {
        const FileSizeLimit full(0);
        result = LIBRotateImage(image, REORIENT_ROTATE, nullptr, nullptr, 0);
    }
    EXPECT_EQ(result, LIB_ERR_SPILL_WRITE);
    EXPECT_EQ(OpenImageCount(), 2);
    const int32_t again = LIBRotateImage(image, REORIENT_ROTATE, nullptr, nullptr, 0);
    ASSERT_GT(again, 0);
    EXPECT_EQ(ReadImageRows(again).bits, turned.bits);
}

// The procedures close the image that the export works on the first time they are called.
struct Closer
{
    int32_t handle;
    int32_t calls = 0;
};

void CloseOnProgress(intptr_t user, int32_t, int32_t)
{
    auto* closer = reinterpret_cast<Closer*>(user);
    if (closer->calls++ == 0)
        EXPECT_EQ(LIBCloseImage(closer->handle), 1);
}

int32_t CloseOnContinue(intptr_t user)
{
    CloseOnProgress(user, 0, 0);
    return 1;
}

TEST_F(ExportSafety, SaveWhoseProgressClosesTheOnlyImageFinishesTheSave)
{
    LIBSetCacheSize(1024, 0, 0);
    const int32_t image = ImageOf(page);
    const BitImage rows = ReadImageRows(image);
    const std::string path = TempPath("closed-meanwhile.tif");
    Closer closer{image};
    EXPECT_EQ(Save(image, path, CloseOnProgress, reinterpret_cast<intptr_t>(&closer)), 0);
    EXPECT_GT(closer.calls, 0);
    PictureMetric metric;
    EXPECT_EQ(LIBGetImageMetric(image, &metric), LIB_ERR_ARGUMENT) << "the close was carried out after the save";
    EXPECT_EQ(OpenImageCount(), 0);
    EXPECT_TRUE(SpillFiles().empty());
    EXPECT_EQ(Reopened(path).bits, rows.bits);
}

TEST_F(ExportSafety, RotationWhoseProceduresCloseItsSourceStillTurnsIt)
{
    const int32_t image = ImageOf(page);
    const int32_t reference = LIBRotateImage(image, REORIENT_ROTATE, nullptr, nullptr, 0);
    const BitImage turned = ReadImageRows(reference);
    LIBCloseImage(reference);
    Closer closer{image};
    const int32_t result = LIBRotateImage(image, REORIENT_ROTATE, CloseOnContinue, CloseOnProgress,
                                          reinterpret_cast<intptr_t>(&closer));
    ASSERT_GT(result, 0);
    EXPECT_EQ(ReadImageRows(result).bits, turned.bits);
    PictureMetric metric;
    EXPECT_EQ(LIBGetImageMetric(image, &metric), LIB_ERR_ARGUMENT);
    EXPECT_EQ(OpenImageCount(), 1);
}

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
