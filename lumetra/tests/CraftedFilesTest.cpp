// Crafted and damaged files that once cost the library unbounded work or showed garbage: each
// opens with the rows it holds or is refused with a code that says why, quickly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BuiltFiles.h"
#include "ImageTable.h"
#include "TestSupport.h"
#include "TiffFields.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

std::string Regression(const std::string& name)
{
    return std::string(LUMETRA_REGRESSIONS_DIR) + "/" + name;
}

// The offset of the value field of the first directory's entry with `tag`.
size_t FieldOf(const std::vector<uint8_t>& tiff, uint16_t tag)
{
    const size_t field = TiffFirstFieldAt(tiff, tag);
    if (field == 0) {
        ADD_FAILURE() << "no tag " << tag;
    }
    return field;
}

class CraftedFiles : public CacheTest
{
protected:
    CraftedFiles() : CacheTest(256) {}

    static int32_t MetricOf(const std::string& path, PictureMetric& metric, int32_t page = 0)
    {
        metric = {};
        return LIBGetPictureMetric(PathRef(path), page, &metric);
    }

    static std::string Written(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = TempPath(name);
        WriteFile(path, bytes);
        return path;
    }

    // A 16-pixel-wide page of `height` rows in one strip of `data`.
    static std::vector<uint8_t> Page(uint32_t compression, uint32_t bitsPerSample, uint32_t photometric,
                                     uint32_t height, const std::vector<uint8_t>& data)
    {
        return Tiff({{256, 3, 1, 16},
                     {257, 4, 1, height},
                     {258, 3, 1, bitsPerSample},
                     {259, 3, 1, compression},
                     {262, 3, 1, photometric},
                     {273, 4, 1, DATA_AT},
                     {278, 4, 1, height},
                     {279, 4, 1, uint32_t(data.size())}},
                    data);
    }
};

// A few kilobytes whose thousand strips all name the same bytes once made a spill file of
// hundreds of megabytes: the data is counted once, and the page is refused as broken.
TEST_F(CraftedFiles, StripsSharingTheirBytesCountThemOnce)
{
    const std::string shared = Regression("tiff-strips-share-bytes.tif");
    PictureMetric metric;
    EXPECT_EQ(MetricOf(shared, metric), LIB_ERR_PAGE) << "16384 strips from 2001 bytes of data";
    EXPECT_EQ(LIBOpenImage(PathRef(shared), 0, 0, nullptr, 0), LIB_ERR_PAGE);

    // 2000 strips fit 2001 bytes, but 128000 rows do not fit their 16008 bits.
    std::vector<uint8_t> bytes = ReadFile(shared);
    PutLe32(bytes, FieldOf(bytes, 257), 128000);
    const std::string tall = Written("tall.tif", bytes);
    EXPECT_EQ(MetricOf(tall, metric), 0);
    EXPECT_EQ(LIBOpenImage(PathRef(tall), 0, 0, nullptr, 0), LIB_ERR_PAGE);
    EXPECT_TRUE(SpillFiles().empty());

    // As many rows as the data can hold open, each strip at its own rows.
    PutLe32(bytes, FieldOf(bytes, 257), 16000);
    const int32_t handle = LIBOpenImage(PathRef(Written("fits.tif", bytes)), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    const BitImage rows = ReadImageRows(handle);
    ASSERT_EQ(rows.height, 16000);
    EXPECT_TRUE(std::all_of(rows.bits.begin(), rows.bits.end(), [](uint8_t byte) { return byte == 0; }));
}

// A SHORT value lies in the first two bytes of its field; the rest is not part of it.
TEST_F(CraftedFiles, ShortValuesAreSixteenBits)
{
    const std::string path = Regression("tiff-samples-short-high-half.tif");
    PictureMetric metric;
    ASSERT_EQ(MetricOf(path, metric), 0);
    EXPECT_EQ(metric.planes, 1);
    const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    const BitImage rows = ReadImageRows(handle);
    ASSERT_EQ(rows.height, 8);
    for (int32_t row = 0; row < 8; ++row) {
        EXPECT_EQ(rows.Row(row)[0], 0x0F);
        EXPECT_EQ(rows.Row(row)[1], 0xF0);
    }
}

struct Refusal
{
    const char* file;
    int32_t code;
};

// Pages whose planes no 1-bit page has, or whose PCX lines cannot hold a row, are refused at
// once; the metric still describes them.
TEST_F(CraftedFiles, PlanesAndLinesBeyondOneBitPagesAreRefused)
{
    const Refusal refusals[] = {
        {"tiff-five-planes-same-bytes.tif", LIB_ERR_UNSUPPORTED},
        {"pcx-wide-lines-many-planes.pcx", LIB_ERR_UNSUPPORTED},
        {"pcx-many-planes-no-line-bytes.pcx", LIB_ERR_UNSUPPORTED},
        {"pcx-zero-bytes-per-line.pcx", LIB_ERR_PAGE},
        {"pcx-short-lines.pcx", LIB_ERR_PAGE},
    };
    for (const Refusal& refusal : refusals) {
        const std::string path = Regression(refusal.file);
        PictureMetric metric;
        EXPECT_EQ(MetricOf(path, metric), 0) << refusal.file;
        EXPECT_EQ(LIBOpenImage(PathRef(path), 0, 0, nullptr, 0), refusal.code) << refusal.file;
    }
    PictureMetric metric;
    MetricOf(Regression("pcx-many-planes-no-line-bytes.pcx"), metric);
    EXPECT_EQ(metric.planes, 255);
    EXPECT_EQ(metric.lineBits, 0);
    EXPECT_EQ(OpenImageCount(), 0);
}

// A next-directory offset back to a directory already read ends the chain.
TEST_F(CraftedFiles, DirectoryVisitedTwiceEndsTheChain)
{
    const std::string path = Regression("tiff-directory-loop.tif");
    PictureMetric metric;
    EXPECT_EQ(MetricOf(path, metric, 0), 0);
    for (int32_t page : {1, 2, 29})
        EXPECT_EQ(MetricOf(path, metric, page), LIB_ERR_PAGE) << page;

    // Two directories that name each other: two pages.
    std::vector<uint8_t> bytes = ReadFile(path);
    const size_t first = 8;
    const size_t next = first + 2 + 12 * size_t(bytes[first] | bytes[first + 1] << 8);
    const size_t second = bytes.size();
    bytes.insert(bytes.end(), bytes.begin() + long(first), bytes.begin() + long(next + 4));
    PutLe32(bytes, next, uint32_t(second));
    PutLe32(bytes, second + (next - first), uint32_t(first));
    const std::string pair = Written("pair.tif", bytes);
    EXPECT_EQ(MetricOf(pair, metric, 1), 0);
    EXPECT_EQ(MetricOf(pair, metric, 2), LIB_ERR_PAGE);
}

struct Coding
{
    uint32_t compression;
    uint32_t bitsPerSample;
};

// Codings the library does not decode, and uncompressed or PackBits pages of more than one
// bit per pixel, are described but not opened as raw bytes.
TEST_F(CraftedFiles, UndecodedCodingsAndDepthsAreRefused)
{
    const Coding codings[] = {{5, 1}, {7, 1}, {8, 1}, {32946, 1}, {99, 1}, {1, 8}, {32773, 8}, {1, 4}};
    const std::vector<uint8_t> data(512, 0x55);
    for (const Coding& coding : codings) {
        const std::string path = Written("coding.tif", Page(coding.compression, coding.bitsPerSample, 0, 16, data));
        PictureMetric metric;
        EXPECT_EQ(MetricOf(path, metric), 0) << coding.compression;
        EXPECT_EQ(metric.bitsPerPixel, int32_t(coding.bitsPerSample));
        EXPECT_EQ(LIBOpenImage(PathRef(path), 0, 0, nullptr, 0), LIB_ERR_UNSUPPORTED)
            << coding.compression << " at " << coding.bitsPerSample << " bits";
    }
    EXPECT_EQ(OpenImageCount(), 0);
}

// Rows wider than the decoders count are refused as unsupported, not as a bad argument.
TEST_F(CraftedFiles, PageTooWideToDecodeIsUnsupported)
{
    std::vector<uint8_t> bytes = Page(1, 1, 0, 2, std::vector<uint8_t>(17500, 0));
    const size_t width = FieldOf(bytes, 256);
    PutLe16(bytes, width - 6, 4); // a LONG
    PutLe32(bytes, width, 70000);
    const std::string path = Written("wide.tif", bytes);
    PictureMetric metric;
    ASSERT_EQ(MetricOf(path, metric), 0);
    EXPECT_EQ(metric.width, 70000);
    EXPECT_EQ(LIBOpenImage(PathRef(path), 0, 0, nullptr, 0), LIB_ERR_UNSUPPORTED);
}

// Strips that the data never reaches read white in the page's own sense.
TEST_F(CraftedFiles, StripsTheDataNeverReachedReadWhite)
{
    for (uint32_t photometric : {0u, 1u}) {
        // 16400 rows of 2 bytes take three strips of 8192 rows; the data fills 1025 rows.
        const std::string path =
            Written("unreached.tif", Page(1, 1, photometric, 16400, std::vector<uint8_t>(2050, 0x0F)));
        const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
        ASSERT_GT(handle, 0);
        const uint8_t white = photometric == 1 ? 0xFF : 0x00;
        for (int32_t strip : {1, 2}) {
            const auto* block = reinterpret_cast<const uint8_t*>(LIBLockImageStrip(handle, strip, 0));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(std::count(block, block + STRIP_BLOCK_SIZE, white), STRIP_BLOCK_SIZE)
                << "strip " << strip << " of photometric " << photometric;
            LIBUnlockImageStrip(handle, strip, 0);
            LIBUnloadImageStrip(handle, strip, 0);
        }
        LIBCloseImage(handle);
    }
}

// IMG_FRESH is the library's own: a caller's IMG_FRESH must not skip reading strips back.
TEST_F(CraftedFiles, CallerCannotSetTheFreshFlag)
{
    const std::string path = Regression("tiff-samples-short-high-half.tif");
    const int32_t handle = LIBOpenImage(PathRef(path), 0, IMG_FRESH | IMG_NO_READAHEAD, nullptr, 0);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(FindImage(handle)->flags, IMG_NO_READAHEAD);
    const BitImage rows = ReadImageRows(handle);
    ASSERT_EQ(rows.height, 8);
    EXPECT_EQ(rows.Row(7)[0], 0x0F);

    PictureMetric metric = BlankMetric(1728, 64);
    const int32_t created = LIBCreateImage(&metric, IMG_FRESH | IMG_GROWABLE | 0x100);
    ASSERT_GT(created, 0);
    EXPECT_EQ(FindImage(created)->flags, IMG_GROWABLE);
}

} // namespace
