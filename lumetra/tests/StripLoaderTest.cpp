// The loader on small hand-coded pages: MH rows without EOL, EOL runs and bad rows in T.4
// data, and PCX planes loaded in groups when the cache is small.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltFiles.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

const std::string EOL = "000000000001";
// A 16-pixel row: white 3, black 4, white 2, black 2, white 5.
const std::string ROW = "1000 011 0111 11 1100";
const std::vector<uint8_t> ROW_BITS = {0x1E, 0x60};
const std::vector<uint8_t> WHITE = {0x00, 0x00};

class StripLoader : public CacheTest
{
protected:
    StripLoader() : CacheTest(256) {}

    // A 16-pixel-wide TIFF page of `height` rows whose one strip is `data`, stored least
    // significant bit first (FillOrder 2).
    static std::string CodedTiff(const std::string& name, uint32_t compression, uint32_t t4Options, uint32_t height,
                                 const std::vector<uint8_t>& data)
    {
        const std::vector<Tag> tags = {{256, 3, 1, 16},          {257, 3, 1, height},
                                       {258, 3, 1, 1},           {259, 3, 1, compression},
                                       {262, 3, 1, 0},           {266, 3, 1, 2},
                                       {273, 4, 1, DATA_AT},     {278, 4, 1, height},
                                       {279, 4, 1, uint32_t(data.size())}, {292, 4, 1, t4Options}};
        const std::string path = TempPath(name);
        WriteFile(path, Tiff(tags, data));
        return path;
    }

    // The same page in several strips of `rowsPerStrip` rows, each strip's data of its own.
    static std::string StripsTiff(const std::string& name, uint32_t compression, uint32_t height,
                                  uint32_t rowsPerStrip, const std::vector<std::vector<uint8_t>>& strips)
    {
        const auto count = uint32_t(strips.size());
        std::vector<uint8_t> data(8 * strips.size());
        uint32_t at = 8 * count;
        for (uint32_t i = 0; i < count; ++i) {
            PutLe32(data, 4 * i, DATA_AT + at);
            PutLe32(data, 4 * (count + i), uint32_t(strips[i].size()));
            data.insert(data.end(), strips[i].begin(), strips[i].end());
            at += uint32_t(strips[i].size());
        }
        const std::vector<Tag> tags = {{256, 3, 1, 16},          {257, 3, 1, height},
                                       {258, 3, 1, 1},           {259, 3, 1, compression},
                                       {262, 3, 1, 0},           {266, 3, 1, 2},
                                       {273, 4, count, DATA_AT}, {278, 4, 1, rowsPerStrip},
                                       {279, 4, count, DATA_AT + 4 * count}};
        const std::string path = TempPath(name);
        WriteFile(path, Tiff(tags, data));
        return path;
    }

    static std::vector<std::vector<uint8_t>> Rows(const std::string& path)
    {
        const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
        EXPECT_GT(handle, 0);
        const BitImage image = ReadImageRows(handle);
        std::vector<std::vector<uint8_t>> rows;
        for (int32_t row = 0; row < image.height; ++row) {
            rows.emplace_back(image.Row(row), image.Row(row) + image.RowBytes());
        }
        LIBCloseImage(handle);
        return rows;
    }
};

TEST_F(StripLoader, MhRowsAreByteAlignedAndABadRowWhitensTheRest)
{
    std::vector<uint8_t> data = Pack(ROW + "0000000"); // 17 bits and fill to the byte
    const std::vector<uint8_t> white16 = Pack("101010 00");
    data.insert(data.end(), white16.begin(), white16.end());
    data.insert(data.end(), data.begin(), data.begin() + 3);
    data.push_back(0x00); // eight 0 bits: no code starts so
    const std::vector<uint8_t> again = Pack(ROW + "0000000");
    data.insert(data.end(), again.begin(), again.end());
    const std::string path = CodedTiff("mh.tif", 2, 0, 5, data);
    PictureMetric metric = {};
    ASSERT_EQ(LIBGetPictureMetric(PathRef(path), 0, &metric), 0);
    EXPECT_EQ(metric.compression, CMP_MH);
    EXPECT_EQ(Rows(path), (std::vector<std::vector<uint8_t>>{ROW_BITS, WHITE, ROW_BITS, WHITE, WHITE}));
}

// Past the read buffer too: a bad MH row is never followed by rows decoded from wherever the
// next buffer happens to start.
TEST_F(StripLoader, BadMhRowWhitensTheRestOfAPageLargerThanTheReadBuffer)
{
    const std::vector<uint8_t> row = Pack(ROW + "0000000");
    std::vector<uint8_t> data;
    for (int i = 0; i < 10; ++i) {
        data.insert(data.end(), row.begin(), row.end());
    }
    data.push_back(0x00);
    for (int i = 0; i < 6000; ++i) {
        data.insert(data.end(), row.begin(), row.end());
    }
    std::vector<std::vector<uint8_t>> expected(6011, WHITE);
    std::fill(expected.begin(), expected.begin() + 10, ROW_BITS);
    EXPECT_EQ(Rows(CodedTiff("mh-long.tif", 2, 0, 6011, data)), expected);
}

struct StripCoding
{
    uint32_t compression;
    std::string rtc;   // ends a strip's rows
    std::string row;   // one coded row, with its EOL where the coding has one
};

// Strip k holds rows k * RowsPerStrip onwards: a short strip ends in white rows, rows beyond
// RowsPerStrip and the RTC that ends a strip are dropped, and no strip moves another.
TEST_F(StripLoader, TiffStripsStartAtTheirOwnRows)
{
    const std::string rtc = EOL + EOL + EOL + EOL + EOL + EOL;
    const StripCoding codings[] = {{3, rtc, EOL + ROW}, {2, "", ROW + "0000000"}};
    for (const StripCoding& coding : codings) {
        const std::vector<std::vector<uint8_t>> strips = {
            Pack(coding.row + coding.row + coding.rtc),
            Pack(coding.row),
            Pack(coding.row + coding.row + coding.row + coding.rtc),
        };
        EXPECT_EQ(Rows(StripsTiff("strips.tif", coding.compression, 6, 2, strips)),
                  (std::vector<std::vector<uint8_t>>{ROW_BITS, ROW_BITS, ROW_BITS, WHITE, ROW_BITS, ROW_BITS}))
            << "compression " << coding.compression;
    }
}

TEST_F(StripLoader, EolRunEndsThePageAndItsRowIsWhite)
{
    const std::string rtc = EOL + EOL + EOL + EOL + EOL + EOL;
    const std::vector<uint8_t> data = Pack(EOL + ROW + EOL + ROW + rtc + EOL + ROW + EOL + ROW);
    EXPECT_EQ(Rows(CodedTiff("rtc.tif", 3, 0, 5, data)),
              (std::vector<std::vector<uint8_t>>{ROW_BITS, ROW_BITS, WHITE, WHITE, WHITE}));
}

TEST_F(StripLoader, BadTwoDimensionalRowIsWhiteAndDecodingResumesAtTheNextEol)
{
    // Tag 1 rows are one-dimensional; the first tag 0 row holds an extension code, which is
    // refused; the last copies its reference row with five V0 codes.
    const std::vector<uint8_t> data =
        Pack(EOL + "1" + ROW + EOL + "0" + "0000001111" + EOL + "1" + ROW + EOL + "0" + "11111" + EOL + "1" + ROW);
    EXPECT_EQ(Rows(CodedTiff("2d.tif", 3, 1, 4, data)),
              (std::vector<std::vector<uint8_t>>{ROW_BITS, WHITE, ROW_BITS, ROW_BITS}));
}

// Two planes stored one after the other, each in a strip of its own.
TEST_F(StripLoader, TiffPlanesFollowTheirOwnStrips)
{
    const std::vector<uint8_t> planes = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
    std::vector<uint8_t> data = {0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0};
    data.insert(data.end(), planes.begin(), planes.end());
    PutLe32(data, 0, DATA_AT + 22); // second plane first in the table: offsets need not ascend
    PutLe32(data, 4, DATA_AT + 16);
    const std::vector<Tag> tags = {{256, 3, 1, 16}, {257, 3, 1, 3},         {258, 3, 1, 1}, {259, 3, 1, 1},
                                   {262, 3, 1, 0},  {273, 4, 2, DATA_AT},   {277, 3, 1, 2}, {278, 4, 1, 3},
                                   {279, 4, 2, DATA_AT + 8}};
    const std::string path = TempPath("planes.tif");
    WriteFile(path, Tiff(tags, data));
    const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    for (int32_t plane = 0; plane < 2; ++plane) {
        const auto* strip = reinterpret_cast<const uint8_t*>(LIBLockImageStrip(handle, 0, plane));
        ASSERT_NE(strip, nullptr);
        const size_t first = plane == 0 ? 6 : 0;
        EXPECT_EQ(std::vector<uint8_t>(strip, strip + 6),
                  std::vector<uint8_t>(planes.begin() + long(first), planes.begin() + long(first) + 6))
            << "plane " << plane;
        LIBUnlockImageStrip(handle, 0, plane);
        LIBUnloadImageStrip(handle, 0, plane);
    }
}

// With the smallest pool (two active blocks, one of them the read buffer) the four planes of a
// PCX picture are decoded one group at a time, reading the data again for each.
TEST_F(StripLoader, PcxPlanesAreLoadedInGroupsWhenTheCacheIsSmall)
{
    LIBSetCacheSize(40, 0, 0);
    constexpr int32_t planes = 4;
    constexpr int32_t height = 3;
    std::vector<uint8_t> pcx(128, 0);
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 1;
    PutLe16(pcx, 8, 15);
    PutLe16(pcx, 10, height - 1);
    pcx[65] = planes;
    PutLe16(pcx, 66, 2);
    auto lineByte = [](int32_t row, int32_t plane, int32_t byte) { return uint8_t(row * 40 + plane * 8 + byte * 3 + 1); };
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t plane = 0; plane < planes; ++plane) {
            for (int32_t byte = 0; byte < 2; ++byte) {
                pcx.push_back(0xC1);
                pcx.push_back(lineByte(row, plane, byte));
            }
        }
    }
    const std::string path = TempPath("planes.pcx");
    WriteFile(path, pcx);
    const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
    ASSERT_GT(handle, 0);
    for (int32_t plane = 0; plane < planes; ++plane) {
        const auto* strip = reinterpret_cast<const uint8_t*>(LIBLockImageStrip(handle, 0, plane));
        ASSERT_NE(strip, nullptr);
        for (int32_t row = 0; row < height; ++row) {
            EXPECT_EQ(strip[row * 2], lineByte(row, plane, 0)) << "plane " << plane << " row " << row;
            EXPECT_EQ(strip[row * 2 + 1], lineByte(row, plane, 1)) << "plane " << plane << " row " << row;
        }
        LIBUnlockImageStrip(handle, 0, plane);
        LIBUnloadImageStrip(handle, 0, plane);
    }
}

} // namespace
