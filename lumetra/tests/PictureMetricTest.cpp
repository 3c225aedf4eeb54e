// LIBGetPictureMetric on small hand-built headers: the tags and fields that set each metric
// field, the strip layout, the read state left for the loader, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "PictureHeaders.h"
#include "BuiltFiles.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// Rationals and other values for the data area, followed by `strip` bytes of strip data.
std::vector<uint8_t> Data(const std::vector<uint32_t>& words, size_t strip = 64)
{
    // Words are written little-endian from byte 0, so with four words the strip bytes start at 16.
    // The strip bytes stay zero.
    std::vector<uint8_t> bytes(words.size() * 4 + strip, 0);
    for (size_t i = 0; i < words.size(); ++i) {
        PutLe32(bytes, i * 4, words[i]);
    }
    return bytes;
}

// A page of 1728 x 1100 with one strip of 64 bytes after two rationals (204/1, 98/1).
std::vector<Tag> FaxTags(std::vector<Tag> extra)
{
    // Entries are {tag, type, count, value}; types 3, 4 and 5 are TIFF's SHORT, LONG and RATIONAL.
    // The rationals sit at DATA_AT and DATA_AT + 8, and the strip right after them at DATA_AT +
    // 16, which matches Data given four words.
    std::vector<Tag> tags = {{256, 3, 1, 1728},         {257, 3, 1, 1100},         {258, 3, 1, 1},
                             {259, 3, 1, 3},            {262, 3, 1, 0},            {273, 4, 1, DATA_AT + 16},
                             {277, 3, 1, 1},            {278, 4, 1, 1100},         {279, 4, 1, 64},
                             {282, 5, 1, DATA_AT + 0},  {283, 5, 1, DATA_AT + 8}};
    // An extra tag replaces the entry with the same tag. Otherwise it is inserted where it keeps
    // the tags in ascending order, which a TIFF directory needs.
    for (const Tag& tag : extra) {
        auto same = std::find_if(tags.begin(), tags.end(), [&](const Tag& t) { return t.tag == tag.tag; });
        if (same != tags.end()) {
            *same = tag;
        } else {
            tags.insert(std::upper_bound(tags.begin(), tags.end(), tag,
                                         [](const Tag& a, const Tag& b) { return a.tag < b.tag; }),
                        tag);
        }
    }
    return tags;
}

class PictureMetricTest : public testing::Test
{
protected:
    // Each test starts with no image open.
    void SetUp() override { CloseEveryImage(); }

    int32_t MetricOf(const std::vector<uint8_t>& bytes, int32_t page = 0)
    {
        // A new file name per call, so a case never reads a file left by an earlier call.
        path = TempPath("metric-" + std::to_string(++files));
        WriteFile(path, bytes);
        // Cleared so a field the call does not set cannot keep a value from a previous call.
        metric = {};
        return LIBGetPictureMetric(PathRef(path), page, &metric);
    }

    std::string path;
    PictureMetric metric = {};
    int files = 0;
};

// One directory variation: the tags it changes, the data-area words, the result expected, and the
// metric field to check. A null field means only the result is checked.
struct TiffCase
{
    const char* what;
    std::vector<Tag> tags;
    std::vector<uint32_t> words; // data area before the strip
    int32_t result;
    int32_t PictureMetric::*field;
    int32_t expected;
};

void PrintTo(const TiffCase& c, std::ostream* out)
{
    *out << c.what;
}


class TiffMetric : public PictureMetricTest, public testing::WithParamInterface<TiffCase>
{
};

TEST_P(TiffMetric, FieldFollowsTheDirectory)
{
    const TiffCase& c = GetParam();
    // An empty word list gives the default rationals 204/1 and 98/1, so most cases only change
    // tags.
    ASSERT_EQ(MetricOf(Tiff(FaxTags(c.tags), Data(c.words.empty() ? std::vector<uint32_t>{204, 1, 98, 1} : c.words))),
              c.result)
        << c.what;
    if (c.field) {
        EXPECT_EQ(metric.*(c.field), c.expected) << c.what;
    }
}

// XResolution 400/2 gives 200, 300/0 gives the numerator 300, and YResolution 391/2 gives 195 with
// the fraction cut off. The fax page has 216 row bytes (1728 / 8) and 18 strips of 64 rows. 8193
// pixels gives 1026 row bytes and one-row strips. Three BitsPerSample values lie at DATA_AT + 16,
// as words 0x00080008 and 8. Names are Case plus an index, since the descriptions hold spaces and
// commas.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiffMetric,
    testing::Values(
        TiffCase{"XResolution 204/1", {}, {204, 1, 98, 1}, 0, &PictureMetric::xDpi, 204},
        TiffCase{"XResolution 400/2", {}, {400, 2, 98, 1}, 0, &PictureMetric::xDpi, 200},
        TiffCase{"XResolution 300/0", {}, {300, 0, 98, 1}, 0, &PictureMetric::xDpi, 300},
        TiffCase{"YResolution 391/2", {}, {204, 1, 391, 2}, 0, &PictureMetric::yDpi, 195},
        TiffCase{"Compression 1", {{259, 3, 1, 1}}, {}, 0, &PictureMetric::compression, CMP_NONE},
        TiffCase{"Compression 2", {{259, 3, 1, 2}}, {}, 0, &PictureMetric::compression, CMP_MH},
        TiffCase{"Compression 3", {}, {}, 0, &PictureMetric::compression, CMP_T4_1D},
        TiffCase{"Compression 3, T4Options 1", {{292, 4, 1, 1}}, {}, 0, &PictureMetric::compression, CMP_T4_2D},
        TiffCase{"Compression 3, T4Options 4", {{292, 4, 1, 4}}, {}, 0, &PictureMetric::compression, CMP_T4_1D},
        TiffCase{"Compression 4, Group 4", {{259, 3, 1, 4}}, {}, 0, &PictureMetric::compression, CMP_T6},
        TiffCase{"Compression 5 is not read", {{259, 3, 1, 5}}, {}, 0, &PictureMetric::compression, CMP_NONE},
        TiffCase{"Compression 32773", {{259, 3, 1, 32773}}, {}, 0, &PictureMetric::compression, CMP_PACKBITS},
        TiffCase{"Photometric 1", {{262, 3, 1, 1}}, {}, 0, &PictureMetric::whiteIsOne, 1},
        TiffCase{"Photometric 0", {}, {}, 0, &PictureMetric::whiteIsOne, 0},
        TiffCase{"fax page rows", {}, {}, 0, &PictureMetric::rowBytes, 216},
        TiffCase{"fax page strip rows", {}, {}, 0, &PictureMetric::stripRows, 64},
        TiffCase{"fax page strips", {}, {}, 0, &PictureMetric::stripCount, 18},
        TiffCase{"8192 pixels wide", {{256, 4, 1, 8192}, {257, 3, 1, 16}}, {}, 0, &PictureMetric::stripRows, 16},
        TiffCase{"8193 pixels wide", {{256, 4, 1, 8193}, {257, 3, 1, 16}}, {}, 0, &PictureMetric::stripRows, 1},
        TiffCase{"8193 pixels wide, row bytes", {{256, 4, 1, 8193}, {257, 3, 1, 16}}, {}, 0, &PictureMetric::rowBytes, 1026},
        TiffCase{"BitsPerSample 8,8,8", {{257, 3, 1, 16}, {258, 3, 3, DATA_AT + 16}}, {204, 1, 98, 1, 0x00080008, 8}, 0,
                 &PictureMetric::bitsPerPixel, 24},
        TiffCase{"BitsPerSample 1,1 in the field", {{258, 3, 2, 0x00010001}}, {}, 0, &PictureMetric::bitsPerPixel,
                 2},
        TiffCase{"bounds", {}, {}, 0, &PictureMetric::boundsBottom, 1100},
        TiffCase{"ImageLength 0", {{257, 3, 1, 0}}, {}, LIB_ERR_ARGUMENT, nullptr, 0},
        TiffCase{"ImageWidth 0", {{256, 3, 1, 0}}, {}, LIB_ERR_ARGUMENT, nullptr, 0},
        TiffCase{"a height far beyond the data", {{257, 4, 1, 0x7FFFFFFF}}, {}, LIB_ERR_PAGE, nullptr, 0},
        TiffCase{"no StripOffsets", {{273, 4, 0, 0}}, {}, LIB_ERR_PAGE, nullptr, 0},
        TiffCase{"a strip table beyond the file", {{273, 4, 3, 0x7FFFFFF0}}, {}, LIB_ERR_PAGE, nullptr, 0},
        TiffCase{"SamplesPerPixel 0", {{277, 3, 1, 0}}, {}, LIB_ERR_PAGE, nullptr, 0}),
    [](const testing::TestParamInfo<TiffCase>& info) { return "Case" + std::to_string(info.index); });

// The read state LIBGetPictureMetric leaves for the loader: whether bytes are bit-reversed, and
// each plane's data segments, given here relative to the data area.
struct ReadStateCase
{
    const char* what;
    std::vector<Tag> tags;
    bool reverseBits;
    std::vector<std::vector<DataSegment>> planeData; // offsets relative to the data area
};

void PrintTo(const ReadStateCase& c, std::ostream* out)
{
    *out << c.what;
}


class TiffReadState : public PictureMetricTest, public testing::WithParamInterface<ReadStateCase>
{
};

TEST_P(TiffReadState, LeavesWhereThePageDataLies)
{
    const ReadStateCase& c = GetParam();
    const std::vector<Tag> tags = FaxTags(c.tags);
    // Words at data offsets 16 to 31 are four strip offsets (40, 60, 80 and 100 past DATA_AT), and
    // words at 32 to 43 are three byte counts of 30. Cases point StripOffsets and StripByteCounts
    // at them. The 44 word bytes plus 200 strip bytes end the file at data offset 244.
    const std::vector<uint8_t> bytes = Tiff(tags, Data({204, 1, 98, 1, DATA_AT + 40, DATA_AT + 60, DATA_AT + 80, DATA_AT + 100, 30, 30, 30}, 200));
    ASSERT_EQ(MetricOf(bytes), 0) << c.what;
    // The data area follows the directory: 8 header bytes, the 2-byte entry count, 12 bytes per
    // entry and the 4-byte next-directory offset.
    const uint32_t dataStart = uint32_t(8 + 2 + 12 * tags.size() + 4);
    const PageReadState& state = CurrentPageReadState();
    EXPECT_EQ(state.reverseBits, c.reverseBits) << c.what;
    ASSERT_EQ(state.planeData.size(), c.planeData.size()) << c.what;
    for (size_t plane = 0; plane < c.planeData.size(); ++plane) {
        ASSERT_EQ(state.planeData[plane].size(), c.planeData[plane].size()) << c.what;
        for (size_t i = 0; i < c.planeData[plane].size(); ++i) {
            EXPECT_EQ(state.planeData[plane][i].start, c.planeData[plane][i].start + dataStart) << c.what;
            EXPECT_EQ(state.planeData[plane][i].end, c.planeData[plane][i].end + dataStart) << c.what;
        }
    }
}

// Reversal is expected for CCITT data unless FillOrder is 2, and for uncompressed data only when
// it is 2. For several strips, offsets 40, 60 and 80 with 30 bytes each end at 70, 90 and 110. For
// one strip of two planes, the strip holds the plane offsets 40 and 60; the first plane runs to
// the second's start and the last runs to the file's end at 244.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiffReadState,
    testing::Values(
        ReadStateCase{"CCITT without FillOrder is reversed", {}, true, {{{16, 80}}}},
        ReadStateCase{"CCITT with FillOrder 2 is taken as stored", {{266, 3, 1, 2}}, false, {{{16, 80}}}},
        ReadStateCase{"uncompressed with FillOrder 2 is reversed", {{259, 3, 1, 1}, {266, 3, 1, 2}}, true,
                      {{{16, 80}}}},
        ReadStateCase{"uncompressed without FillOrder is taken as stored", {{259, 3, 1, 1}}, false, {{{16, 80}}}},
        ReadStateCase{"several strips follow their own offsets and counts",
                      {{273, 4, 3, DATA_AT + 16}, {278, 4, 1, 400}, {279, 4, 3, DATA_AT + 32}}, true,
                      {{{40, 70}, {60, 90}, {80, 110}}}},
        ReadStateCase{"one strip of several planes holds a table of plane offsets",
                      {{273, 4, 1, DATA_AT + 16}, {277, 3, 1, 2}}, true, {{{40, 60}}, {{60, 244}}}},
        ReadStateCase{"a strip per plane", {{273, 4, 2, DATA_AT + 16}, {277, 3, 1, 2}, {279, 4, 2, DATA_AT + 32}},
                      true, {{{40, 70}}, {{60, 90}}}}),
    [](const testing::TestParamInfo<ReadStateCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PictureMetricTest, StripsOfSeveralPlanesAreSplitAmongThePlanes)
{
    // Four strips, two per plane, stored plane after plane.
    const std::vector<Tag> tags =
        FaxTags({{273, 4, 4, DATA_AT + 16}, {277, 3, 1, 2}, {278, 4, 1, 550}, {279, 4, 4, DATA_AT + 32}});
    // With RowsPerStrip 550, 1100 rows take two strips per plane, so the four strips split two and
    // two. The fourth strip's length must be its count, 50.
    ASSERT_EQ(MetricOf(Tiff(tags, Data({204, 1, 98, 1, 100, 110, 120, 130, 50, 50, 50, 50}, 200))), 0);
    const PageReadState& state = CurrentPageReadState();
    ASSERT_EQ(state.planeData.size(), 2u);
    EXPECT_EQ(state.planeData[0].size(), 2u);
    EXPECT_EQ(state.planeData[1][1].end - state.planeData[1][1].start, 50u);
}

// The layout `fax` writes: one strip, FillOrder 2, T4Options 0, 200 x 100 dpi.
TEST_F(PictureMetricTest, FaxWriterLayoutIsReadAsOneDimensionalWithoutReversal)
{
    // FillOrder 2 turns off the reversal CCITT data otherwise gets, and T4Options 0 keeps the
    // compression one-dimensional.
    const std::vector<Tag> tags = FaxTags({{266, 3, 1, 2}, {292, 4, 1, 0}});
    ASSERT_EQ(MetricOf(Tiff(tags, Data({200, 1, 100, 1}, 500))), 0);
    EXPECT_EQ(metric.compression, CMP_T4_1D);
    EXPECT_EQ(metric.whiteIsOne, 0);
    EXPECT_EQ(metric.xDpi, 200);
    EXPECT_EQ(metric.yDpi, 100);
    EXPECT_EQ(metric.width, 1728);
    EXPECT_FALSE(CurrentPageReadState().reverseBits);
    // The segment length comes from StripByteCounts, 64, not from the 500 strip bytes in the file.
    EXPECT_EQ(CurrentPageReadState().planeData[0][0].end - CurrentPageReadState().planeData[0][0].start, 64u);
}

TEST_F(PictureMetricTest, PagesPastTheDirectoryChainAreRefused)
{
    const std::vector<uint8_t> single = Tiff(FaxTags({}), Data({204, 1, 98, 1}));
    EXPECT_EQ(MetricOf(single, 1), LIB_ERR_PAGE);
    // The third argument sets the next-directory offset. One far past the end of the file gives no
    // second page.
    EXPECT_EQ(MetricOf(Tiff(FaxTags({}), Data({204, 1, 98, 1}), 0x7FFFFFFF), 1), LIB_ERR_PAGE);
    // A chain that loops back to its own directory ends there: it has one page.
    const std::vector<uint8_t> looping = Tiff(FaxTags({}), Data({204, 1, 98, 1}), 8);
    EXPECT_EQ(MetricOf(looping, 0), 0);
    // Page numbers of any size are refused, including one near the int32 limit.
    for (int32_t page : {1, 30, 2000000000})
        EXPECT_EQ(MetricOf(looping, page), LIB_ERR_PAGE) << page;
}

// Builds a 128-byte PCX header followed by `data` zero bytes. Bytes 4 to 7 set Xmin 2 and Ymin 3,
// and byte 3 is bits per pixel, here 1. Byte 65 is the plane count and bytes 66 to 67 the bytes
// per line.
std::vector<uint8_t> PcxHeader(uint16_t xMax, uint16_t yMax, uint16_t xDpi, uint16_t yDpi, uint8_t planes,
                               uint16_t bytesPerLine, size_t data = 400)
{
    std::vector<uint8_t> bytes(128 + data, 0);
    bytes[0] = 10;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = 1;
    PutLe16(bytes, 4, 2);
    PutLe16(bytes, 6, 3);
    PutLe16(bytes, 8, xMax);
    PutLe16(bytes, 10, yMax);
    PutLe16(bytes, 12, xDpi);
    PutLe16(bytes, 14, yDpi);
    bytes[65] = planes;
    PutLe16(bytes, 66, bytesPerLine);
    return bytes;
}

TEST_F(PictureMetricTest, PcxHeaderFieldsAndDefaults)
{
    // Width is Xmax - Xmin + 1 = 101 - 2 + 1 = 100, and height is 53 - 3 + 1 = 51. Zero
    // resolutions default to 200 x 100, and lineBits is 14 bytes per line times 8 = 112.
    ASSERT_EQ(MetricOf(PcxHeader(101, 53, 0, 0, 1, 14)), 0);
    EXPECT_EQ(metric.fileType, FT_PCX);
    EXPECT_EQ(metric.compression, CMP_PCX);
    EXPECT_EQ(metric.whiteIsOne, 1);
    EXPECT_EQ(metric.width, 100);
    EXPECT_EQ(metric.height, 51);
    EXPECT_EQ(metric.xDpi, 200);
    EXPECT_EQ(metric.yDpi, 100);
    EXPECT_EQ(metric.lineBits, 112);
    // The page data begins right after the 128-byte header.
    EXPECT_EQ(CurrentPageReadState().planeData[0][0].start, 128u);
    EXPECT_EQ(MetricOf(PcxHeader(101, 53, 300, 300, 4, 14)), 0);
    EXPECT_EQ(metric.planes, 4);
    EXPECT_EQ(metric.xDpi, 300);
    // A PCX holds one picture, so page 1 is refused. A header with no planes is refused too.
    EXPECT_EQ(MetricOf(PcxHeader(101, 53, 0, 0, 1, 14), 1), LIB_ERR_PAGE);
    EXPECT_EQ(MetricOf(PcxHeader(101, 53, 0, 0, 0, 14)), LIB_ERR_PAGE);
    EXPECT_EQ(MetricOf(PcxHeader(1, 53, 0, 0, 1, 14)), LIB_ERR_ARGUMENT); // Xmax below Xmin
}

// A DCX of the given PCX pages: the page table, ended by 0, then the pages.
std::vector<uint8_t> Dcx(const std::vector<std::vector<uint8_t>>& pages)
{
    // Each page's offset is the file size just before that page is appended, so the pages follow
    // the table back to back and the last table word stays 0. For three 428-byte pages the table
    // is 20 bytes and the pages start at 20, 448 and 876.
    std::vector<uint8_t> bytes(4 + 4 * (pages.size() + 1), 0);
    PutLe32(bytes, 0, 0x3ADE68B1);
    for (size_t i = 0; i < pages.size(); ++i) {
        PutLe32(bytes, 4 + 4 * i, uint32_t(bytes.size()));
        bytes.insert(bytes.end(), pages[i].begin(), pages[i].end());
    }
    return bytes;
}

TEST_F(PictureMetricTest, DcxAnswersEachTablePageAndRunsTheLastToTheEnd)
{
    // Each page is 128 header bytes plus 300 data bytes, and each is 100 pixels wider than the one
    // before.
    const std::vector<uint8_t> dcx =
        Dcx({PcxHeader(101, 53, 0, 0, 1, 14, 300), PcxHeader(201, 53, 0, 0, 1, 26, 300), PcxHeader(301, 53, 0, 0, 1, 38, 300)});
    for (int32_t page = 0; page < 3; ++page) {
        ASSERT_EQ(MetricOf(dcx, page), 0) << page;
        EXPECT_EQ(metric.fileType, FT_DCX);
        EXPECT_EQ(metric.compression, CMP_DCX);
        EXPECT_EQ(metric.width, 100 * (page + 1));
        const DataSegment data = CurrentPageReadState().planeData[0][0];
        // A page's data ends where the next page's offset points, so each spans exactly its 300
        // bytes.
        EXPECT_EQ(data.end - data.start, 300u) << page;
    }
    // The last page has no following offset, so its data runs to the end of the file.
    EXPECT_EQ(CurrentPageReadState().planeData[0][0].end, dcx.size());
    EXPECT_EQ(MetricOf(dcx, 3), LIB_ERR_PAGE);
    EXPECT_EQ(MetricOf(dcx, 1024), LIB_ERR_PAGE);
    std::vector<uint8_t> badPage = dcx;
    // The second table word, at bytes 8 to 11, is the second page's offset. Its low three bytes
    // are enough for a file this small.
    const size_t second = size_t(dcx[8] | dcx[9] << 8 | dcx[10] << 16);
    badPage[second + 3] = 8; // the second page is not one bit per pixel
    EXPECT_EQ(MetricOf(badPage, 1), LIB_ERR_PAGE);
}

TEST_F(PictureMetricTest, WaveIsAllZerosButItsType)
{
    std::vector<uint8_t> wave = {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    wave.resize(44, 0);
    path = TempPath("sound.wav");
    WriteFile(path, wave);
    PictureMetric filled;
    // Filling with 0x5A first shows that the call writes every byte of the struct: all must read
    // zero except fileType.
    std::memset(&filled, 0x5A, sizeof filled);
    ASSERT_EQ(LIBGetPictureMetric(PathRef(path), 0, &filled), 0);
    PictureMetric zeros = {};
    zeros.fileType = FT_WAVE;
    EXPECT_EQ(std::memcmp(&filled, &zeros, sizeof zeros), 0);
    EXPECT_EQ(LIBGetPictureMetric(PathRef(path), 1, &filled), LIB_ERR_PAGE);
}

TEST_F(PictureMetricTest, ArgumentsAndTypesThatCannotBeRead)
{
    const std::string unknown = TempPath("unknown.bin");
    WriteFile(unknown, std::vector<uint8_t>(64, 7));
    PictureMetric out = {};
    // A zero path reference, a negative page and a null output are each refused with
    // LIB_ERR_ARGUMENT. The same file read properly gives LIB_ERR_UNKNOWN_TYPE instead.
    EXPECT_EQ(LIBGetPictureMetric(0, 0, &out), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBGetPictureMetric(PathRef(unknown), -1, &out), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBGetPictureMetric(PathRef(unknown), 0, nullptr), LIB_ERR_ARGUMENT);
    // The repeated byte 7 matches no known file type.
    EXPECT_EQ(LIBGetPictureMetric(PathRef(unknown), 0, &out), LIB_ERR_UNKNOWN_TYPE);
    EXPECT_EQ(LIBGetPictureMetric(PathRef(TempPath("missing.tif")), 0, &out), LIB_ERR_OPEN);
    // "LinS" and a word that cancels its letters: recognised, but not a picture.
    std::vector<uint8_t> lins = {'L', 'i', 'n', 'S', 'L' ^ 'n', 'i' ^ 'S'};
    lins.resize(64, 0);
    const std::string linsPath = TempPath("file.lins");
    WriteFile(linsPath, lins);
    EXPECT_EQ(LIBGetPictureMetric(PathRef(linsPath), 0, &out), LIB_ERR_UNSUPPORTED);
}

} // namespace
