// Whole pages written by independent tools (libtiff's tiffcp, netpbm's pamtotiff and
// ppmtopcx) open through LIBOpenImage and decode bit-exactly; multi-page files answer every
// page and LIB_ERR_PAGE past the last.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// One test page's size and vertical resolution. yDpi is used only when the page is written as a
// TIFF, whose horizontal resolution is always 204.
struct PageSize
{
    int32_t width;
    int32_t height;
    int32_t yDpi;
};

// Fax pages at standard and fine resolution, and odd widths.
const PageSize PAGE_SIZES[] = {{1728, 1100, 98}, {1728, 2200, 196}, {13, 40, 98}, {1001, 150, 196}};

// One tiffcp encoding to test, with the compression LIBGetPictureMetric must report for it.
struct TiffCase
{
    const char* name;
    std::vector<std::string> tiffcpOptions;
    const char* photometric; // pamtotiff's -miniswhite or -minisblack
    int32_t compression;
    const char* expectedInfo; // a line tiffinfo must show for the fixture
};

// gtest calls this to show a parameter. It prints only the case name instead of a dump of the
// struct's bytes.
void PrintTo(const TiffCase& c, std::ostream* out)
{
    *out << c.name;
}


// Names each instantiated test after its case. These names contain only letters and digits, which
// gtest requires.
std::string Describe(const testing::TestParamInfo<TiffCase>& info)
{
    return info.param.name;
}

class PageDecode : public CacheTest
{
protected:
    PageDecode() : CacheTest(256) {}
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so CacheTest::SetUp is not run for a skipped test.
        if (!HaveProgram("tiffcp") || !HaveProgram("pamtotiff") || !HaveProgram("ppmtopcx")) {
            GTEST_SKIP() << "libtiff-tools or netpbm missing";
        }
        CacheTest::SetUp();
    }

    static std::string Pbm(const std::string& name, const BitImage& page)
    {
        const std::string path = TempPath(name + ".pbm");
        WritePbm(path, page);
        return path;
    }

    // Builds the TIFF in two steps. pamtotiff writes the page at 204 x yDpi with the case's
    // photometric flag, then tiffcp rewrites it with the case's options. Either tool failing gives
    // an empty string.
    static std::string ToolTiff(const std::string& name, const BitImage& page, int32_t yDpi, const TiffCase& c)
    {
        const std::string plain = TempPath(name + "-plain.tif");
        const std::string tiff = TempPath(name + ".tif");
        if (RunProgram({"pamtotiff", c.photometric, "-xresolution=204", "-yresolution=" + std::to_string(yDpi),
                        Pbm(name, page)},
                       plain) != 0) {
            return {};
        }
        std::vector<std::string> arguments = {"tiffcp"};
        arguments.insert(arguments.end(), c.tiffcpOptions.begin(), c.tiffcpOptions.end());
        arguments.insert(arguments.end(), {plain, tiff});
        return RunProgram(arguments) == 0 ? tiff : std::string();
    }

    // Returns tiffinfo's text for the file. A failing tiffinfo is not checked here; it shows up as
    // the expected line not being found by the caller.
    static std::string ToolInfo(const std::string& path)
    {
        const std::string info = path + ".info";
        RunProgram({"tiffinfo", path}, info);
        const std::vector<uint8_t> bytes = ReadFile(info);
        return std::string(bytes.begin(), bytes.end());
    }

    // Opens a page and compares every row with the source image.
    static void ExpectPage(const std::string& path, int32_t page, const BitImage& expected)
    {
        // Every row is compared byte for byte over RowBytes bytes. The first differing row stops
        // the test and is named in the message.
        const int32_t handle = LIBOpenImage(PathRef(path), page, 0, nullptr, 0);
        ASSERT_GT(handle, 0) << path << " page " << page;
        const BitImage decoded = ReadImageRows(handle);
        ASSERT_EQ(decoded.width, expected.width);
        ASSERT_EQ(decoded.height, expected.height);
        for (int32_t row = 0; row < expected.height; ++row) {
            ASSERT_EQ(0, std::memcmp(decoded.Row(row), expected.Row(row), size_t(expected.RowBytes())))
                << path << " page " << page << " differs in row " << row;
        }
        LIBCloseImage(handle);
    }
};

class TiffPageDecode : public PageDecode, public testing::WithParamInterface<TiffCase>
{
};

TEST_P(TiffPageDecode, DecodesBitExactlyAtEverySize)
{
    const TiffCase& c = GetParam();
    for (const PageSize& size : PAGE_SIZES) {
        // Seeds each page from its size, so every size gets a different pattern.
        const BitImage page = MakeTestPage(size.width, size.height, uint32_t(size.width + size.height));
        const std::string name = std::string(c.name) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::string tiff = ToolTiff(name, page, size.yDpi, c);
        ASSERT_FALSE(tiff.empty()) << name;
        // Confirms from tiffinfo that tiffcp really used the intended encoding before the library
        // is judged on the file.
        ASSERT_NE(ToolInfo(tiff).find(c.expectedInfo), std::string::npos) << name << " is not " << c.expectedInfo;
        // A TIFF starts with II when little-endian and MM when big-endian. tiffcp is expected to
        // write big-endian only when given -B.
        const bool bigEndian = std::find(c.tiffcpOptions.begin(), c.tiffcpOptions.end(), "-B") != c.tiffcpOptions.end();
        ASSERT_EQ(ReadFile(tiff)[0], bigEndian ? 'M' : 'I') << name;

        PictureMetric metric = {};
        // LIBGetPictureMetric answers 0 on success.
        ASSERT_EQ(LIBGetPictureMetric(PathRef(tiff), 0, &metric), 0) << name;
        EXPECT_EQ(metric.fileType, FT_TIFF);
        EXPECT_EQ(metric.compression, c.compression) << name;
        EXPECT_EQ(metric.xDpi, 204);
        EXPECT_EQ(metric.yDpi, size.yDpi);
        ExpectPage(tiff, 0, page);
    }
}

// "Rows/Strip: 1\n" ends with the newline so it cannot match values such as 16 or 128.
// "Rows/Strip: " with no number only checks that the tag is present, since -r 100000 puts each
// page in one strip. The last case pairs -minisblack with no compression to cover big-endian
// black-is-zero data.
INSTANTIATE_TEST_SUITE_P(
    Tools, TiffPageDecode,
    testing::Values(
        TiffCase{"G3OneDimensional", {"-c", "g3"}, "-miniswhite", CMP_T4_1D, "FillOrder: msb-to-lsb"},
        TiffCase{"G3OneDimensionalLsbFirst", {"-c", "g3", "-f", "lsb2msb"}, "-miniswhite", CMP_T4_1D,
                 "FillOrder: lsb-to-msb"},
        TiffCase{"G3ByteAlignedEols", {"-c", "g3:fill"}, "-miniswhite", CMP_T4_1D, "EOL padding"},
        TiffCase{"G3TwoDimensional", {"-c", "g3:2d"}, "-miniswhite", CMP_T4_2D, "2-d encoding"},
        TiffCase{"G3TwoDimensionalLsbFirstFilled", {"-c", "g3:2d:fill", "-f", "lsb2msb"}, "-miniswhite", CMP_T4_2D,
                 "FillOrder: lsb-to-msb"},
        TiffCase{"G3OneStripPerPage", {"-c", "g3", "-r", "100000"}, "-miniswhite", CMP_T4_1D, "Rows/Strip: "},
        TiffCase{"G3OneRowPerStrip", {"-c", "g3:2d", "-r", "1"}, "-miniswhite", CMP_T4_2D, "Rows/Strip: 1\n"},
        TiffCase{"G3BlackIsZero", {"-c", "g3"}, "-minisblack", CMP_T4_1D, "min-is-black"},
        TiffCase{"PackBits", {"-c", "packbits"}, "-miniswhite", CMP_PACKBITS, "PackBits"},
        TiffCase{"PackBitsLsbFirst", {"-c", "packbits", "-f", "lsb2msb"}, "-miniswhite", CMP_PACKBITS,
                 "FillOrder: lsb-to-msb"},
        TiffCase{"Uncompressed", {"-c", "none"}, "-miniswhite", CMP_NONE, "Compression Scheme: None"},
        TiffCase{"G4", {"-c", "g4"}, "-miniswhite", CMP_T6, "CCITT Group 4"},
        TiffCase{"G4LsbFirst", {"-c", "g4", "-f", "lsb2msb"}, "-miniswhite", CMP_T6, "FillOrder: lsb-to-msb"},
        TiffCase{"G4StripsOf64Rows", {"-c", "g4", "-r", "64"}, "-miniswhite", CMP_T6, "Rows/Strip: 64"},
        TiffCase{"G4BlackIsZero", {"-c", "g4"}, "-minisblack", CMP_T6, "min-is-black"},
        TiffCase{"G4BigEndian", {"-B", "-c", "g4"}, "-miniswhite", CMP_T6, "CCITT Group 4"},
        TiffCase{"G3TwoDimensionalBigEndian", {"-B", "-c", "g3:2d"}, "-miniswhite", CMP_T4_2D, "2-d encoding"},
        TiffCase{"G3OneRowPerStripBigEndian", {"-B", "-c", "g3", "-r", "1"}, "-miniswhite", CMP_T4_1D,
                 "Rows/Strip: 1\n"},
        TiffCase{"PackBitsBigEndian", {"-B", "-c", "packbits"}, "-miniswhite", CMP_PACKBITS, "PackBits"},
        TiffCase{"UncompressedBigEndian", {"-B", "-c", "none"}, "-minisblack", CMP_NONE, "min-is-black"}),
    Describe);

TEST_F(PageDecode, MultiPageTiffAnswersEveryPageAndPageErrorPastTheLast)
{
    // The expected tiffinfo line is left empty because ToolInfo is never called in this test.
    const TiffCase g3{"multi", {"-c", "g3:2d"}, "-miniswhite", CMP_T4_2D, ""};
    const BitImage first = MakeTestPage(1728, 300, 1);
    const BitImage second = MakeTestPage(1001, 77, 2);
    const std::string a = ToolTiff("multi-a", first, 98, g3);
    const std::string b = ToolTiff("multi-b", second, 196, g3);
    const std::string both = TempPath("multi.tif");
    // Given two inputs, tiffcp writes both pages, in order, into the one output. The pages differ
    // in width, height and resolution.
    ASSERT_EQ(RunProgram({"tiffcp", a, b, both}), 0);
    ExpectPage(both, 0, first);
    ExpectPage(both, 1, second);
    PictureMetric metric = {};
    // Page 2 is one past the last, and both the metric call and the open must refuse it.
    EXPECT_EQ(LIBGetPictureMetric(PathRef(both), 2, &metric), LIB_ERR_PAGE);
    EXPECT_EQ(LIBOpenImage(PathRef(both), 2, 0, nullptr, 0), LIB_ERR_PAGE);
}

// Group 4 rows have no EOL to resume at: from a damaged row on, the strip comes out white,
// and the rows before it are exact.
TEST_F(PageDecode, G4RowsFromADamagedRowOnAreWhite)
{
    // -r 100000 keeps the page in one strip, so the damage lies in the only strip.
    const TiffCase g4{"damaged-g4", {"-c", "g4", "-r", "100000"}, "-miniswhite", CMP_T6, ""};
    const BitImage page = MakeTestPage(1728, 200, 5);
    std::vector<uint8_t> tiff = ReadFile(ToolTiff("damaged-g4", page, 196, g4));
    ASSERT_FALSE(tiff.empty());
    // The coded strip follows the 8-byte header; 32 zero bits in its middle are no code.
    const size_t middle = 8 + (tiff.size() - 8) / 3;
    std::fill(tiff.begin() + long(middle), tiff.begin() + long(middle) + 4, 0);
    const std::string path = TempPath("damaged-g4.tif");
    WriteFile(path, tiff);
    const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    const BitImage decoded = ReadImageRows(handle);
    ASSERT_EQ(decoded.height, page.height);
    const size_t rowBytes = size_t(page.RowBytes());
    int32_t exact = 0;
    // Counts the rows before the first row that differs from the source.
    while (exact < page.height && std::memcmp(decoded.Row(exact), page.Row(exact), rowBytes) == 0) {
        ++exact;
    }
    // At least the first row must decode exactly, and the damage must cost at least one row.
    EXPECT_GT(exact, 0);
    EXPECT_LT(exact, page.height);
    // Decoded rows use 0 for white, so from the first inexact row on, every row must be all zeros.
    const std::vector<uint8_t> white(rowBytes, 0);
    for (int32_t row = exact; row < page.height; ++row) {
        ASSERT_EQ(0, std::memcmp(decoded.Row(row), white.data(), rowBytes)) << "row " << row;
    }
    LIBCloseImage(handle);
}

TEST_F(PageDecode, PcxFromNetpbmDecodesBitExactly)
{
    for (const PageSize& size : PAGE_SIZES) {
        // Each size gets its own .pcx name; the PBM name is reused, since it is read at once.
        const BitImage page = MakeTestPage(size.width, size.height, uint32_t(size.height));
        const std::string pcx = TempPath("page-" + std::to_string(size.width) + ".pcx");
        ASSERT_EQ(RunProgram({"ppmtopcx", "-quiet", Pbm("pcx", page)}, pcx), 0);
        PictureMetric metric = {};
        ASSERT_EQ(LIBGetPictureMetric(PathRef(pcx), 0, &metric), 0);
        EXPECT_EQ(metric.fileType, FT_PCX);
        EXPECT_EQ(metric.compression, CMP_PCX);
        EXPECT_EQ(metric.whiteIsOne, 1);
        // A PCX holds one picture, so page 1 is refused.
        EXPECT_EQ(LIBGetPictureMetric(PathRef(pcx), 1, &metric), LIB_ERR_PAGE);
        ExpectPage(pcx, 0, page);
    }
}

// A DCX is a page table in front of PCX pictures; the pages here are netpbm's.
TEST_F(PageDecode, DcxOfNetpbmPagesAnswersEveryPageAndPageErrorPastTheLast)
{
    std::vector<BitImage> pages;
    std::vector<std::vector<uint8_t>> pictures;
    for (const PageSize& size : PAGE_SIZES) {
        pages.push_back(MakeTestPage(size.width, size.height, uint32_t(size.width)));
        const std::string pcx = TempPath("dcx-page.pcx");
        // The one temp PCX is overwritten for every page, so its bytes are read into pictures at
        // once.
        ASSERT_EQ(RunProgram({"ppmtopcx", "-quiet", Pbm("dcx", pages.back())}, pcx), 0);
        pictures.push_back(ReadFile(pcx));
    }
    std::vector<uint8_t> dcx = {0xB1, 0x68, 0xDE, 0x3A};
    // The table is the four signature bytes, one offset per page and a closing zero word. With the
    // four sizes here, the first page starts at 4 + 4 * 5 = 24, and each later page starts where
    // the one before ends.
    uint32_t offset = uint32_t(4 + 4 * (pictures.size() + 1));
    for (const std::vector<uint8_t>& picture : pictures) {
        // Writes the offset as four little-endian bytes.
        for (int shift = 0; shift < 32; shift += 8) {
            dcx.push_back(uint8_t(offset >> shift));
        }
        offset += uint32_t(picture.size());
    }
    // The zero word that ends the page table.
    dcx.insert(dcx.end(), 4, 0);
    for (const std::vector<uint8_t>& picture : pictures) {
        dcx.insert(dcx.end(), picture.begin(), picture.end());
    }
    const std::string path = TempPath("pages.dcx");
    WriteFile(path, dcx);
    for (size_t page = 0; page < pages.size(); ++page) {
        ExpectPage(path, int32_t(page), pages[page]);
    }
    PictureMetric metric = {};
    EXPECT_EQ(LIBGetPictureMetric(PathRef(path), int32_t(pages.size()), &metric), LIB_ERR_PAGE);
    // One past the last table page is refused by both the metric call and the open.
    EXPECT_EQ(LIBOpenImage(PathRef(path), int32_t(pages.size()), 0, nullptr, 0), LIB_ERR_PAGE);
}

TEST_F(PageDecode, ProgressRunsStripByStripToOneHundred)
{
    // The file holds one strip, but the page is decoded in 18 strips of 64 rows, 1100 / 64 rounded
    // up.
    const TiffCase g3{"progress", {"-c", "g3", "-r", "100000"}, "-miniswhite", CMP_T4_1D, ""};
    const std::string tiff = ToolTiff("progress", MakeTestPage(1728, 1100, 9), 98, g3);
    std::vector<int32_t> calls;
    // A lambda without captures converts to the plain function pointer LIBOpenImage takes. The
    // vector travels through the intptr_t user value, and every call must pass 0 as value.
    auto record = [](intptr_t user, int32_t value, int32_t percent) {
        EXPECT_EQ(value, 0);
        reinterpret_cast<std::vector<int32_t>*>(user)->push_back(percent);
    };
    const int32_t handle = LIBOpenImage(PathRef(tiff), 0, 0, record, reinterpret_cast<intptr_t>(&calls));
    ASSERT_GT(handle, 0);
    std::vector<int32_t> expected;
    // Strip s of 18 reports s * 100 / 18 with integer division: strip 1 gives 5, strip 9 gives 50
    // and strip 17 gives 94. The 18th and last call reports 100.
    for (int32_t strip = 1; strip <= 17; ++strip) {
        expected.push_back(strip * 100 / 18);
    }
    expected.push_back(100);
    EXPECT_EQ(calls, expected);
}

// The page's coded data stops after 30 rows: those rows decode, the rest of the first strip is
// white, and the open succeeds.
TEST_F(PageDecode, DataEndingEarlyPadsTheStartedStripWhite)
{
    // Only 30 rows are encoded. The directory is then made to claim 1100.
    const TiffCase g3{"short", {"-c", "g3", "-r", "100000"}, "-miniswhite", CMP_T4_1D, ""};
    const BitImage rows = MakeTestPage(1728, 30, 4);
    std::vector<uint8_t> tiff = ReadFile(ToolTiff("short", rows, 98, g3));
    // Let the directory claim 1100 rows (ImageLength is a SHORT or LONG at tag 257).
    const uint32_t directory = uint32_t(tiff[4] | tiff[5] << 8 | tiff[6] << 16 | tiff[7] << 24);
    // A directory is a 2-byte entry count followed by 12-byte entries, each with its tag in bytes
    // 0 to 1 and its value field from byte 8.
    const uint16_t entries = uint16_t(tiff[directory] | tiff[directory + 1] << 8);
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t* entry = &tiff[directory + 2 + 12 * i];
        if ((entry[0] | entry[1] << 8) == 257) {
            // 1100 is 0x044C, so 0x4C then 0x04 go into the first two bytes of the value field.
            // That serves a SHORT value, and a LONG one too, since its upper bytes already hold
            // zero for 30.
            entry[8] = uint8_t(1100 & 0xFF);
            entry[9] = uint8_t(1100 >> 8);
        }
    }
    const std::string path = TempPath("short.tif");
    WriteFile(path, tiff);
    const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    // Strip 0 holds the page's first 64 rows.
    const auto* strip = reinterpret_cast<const uint8_t*>(LIBLockImageStrip(handle, 0, 0));
    ASSERT_NE(strip, nullptr);
    for (int32_t row = 0; row < 64; ++row) {
        // Each row is 216 bytes, 1728 pixels at one bit each. Rows 30 to 63 have no coded data and
        // must read as white zeros.
        const std::vector<uint8_t> got(strip + row * 216, strip + row * 216 + 216);
        const std::vector<uint8_t> want = row < 30 ? std::vector<uint8_t>(rows.Row(row), rows.Row(row) + 216)
                                                   : std::vector<uint8_t>(216, 0);
        EXPECT_EQ(got, want) << "row " << row;
    }
    LIBUnlockImageStrip(handle, 0, 0);
}

} // namespace
