// Display rows: the bit-aligned copy, the reduction table, the six row converters against a
// pixel-by-pixel model, and LIBConstructBitmap's row selection, clip band, planes and
// refusals, on pages written by netpbm and libtiff.
#include <cstddef>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "CacheEntries.h"
#include "RenderTestSupport.h"
#include "lumetra.h"
#include "render/BitRoutines.h"
#include "render/RowConverters.h"

using namespace lumetra_test;

namespace {

// Draws count bytes from a Mersenne Twister seeded with seed and keeps the low 8 bits of each
// draw, so the same seed always gives the same bytes and any failing case can be rerun exactly.
std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (auto& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

// Callers lay these records out with natural alignment.
static_assert(offsetof(ScaleSolution, ratio) == 4 && offsetof(ScaleSolution, step) == 8 &&
              offsetof(ScaleSolution, pattern) == 12 && sizeof(ScaleSolution) == 16);
// bmPlanes and bmBitsPixel are 16-bit fields at 16 and 18, so bmBits at 24 leaves 4 bytes of
// padding after them, and the asserts fix that padding along with the 32-byte total.
static_assert(offsetof(LumetraBitmap, bmPlanes) == 16 && offsetof(LumetraBitmap, bmBitsPixel) == 18 &&
              offsetof(LumetraBitmap, bmBits) == 24 && sizeof(LumetraBitmap) == 32);
// A rectangle is four 32-bit edges in the order left, top, right, bottom, as the rectangles below
// are written, and a point is two 32-bit coordinates.
static_assert(sizeof(LumetraRect) == 16 && sizeof(LumetraPoint) == 8);

// Every destination bit offset 0 to 7 is paired with every source offset 0 to 7 and widths 1 to
// 41, so runs start and end at each position inside a byte and cross several byte boundaries on
// both sides.
TEST(CopyBits, MatchesPixelCopyAndKeepsBitsOutsideTheRun)
{
    for (int32_t dstBit = 0; dstBit < 8; ++dstBit)
        for (int32_t srcBit = 0; srcBit < 8; ++srcBit)
            for (int32_t width = 1; width <= 41; ++width) {
                // The source holds exactly the run's bytes, so a read beyond it shows under ASan.
                std::vector<uint8_t> src = RandomBytes(size_t(srcBit + width + 7) / 8, uint32_t(width * 64 + srcBit));
                // Eight random destination bytes hold up to 7 + 41 = 48 bits, so the run always
                // fits and the bytes after it must come back as they were.
                std::vector<uint8_t> dst = RandomBytes(8, uint32_t(dstBit));
                // The reference result copies the run pixel by pixel onto a copy of the
                // destination, so it shows both what the run should hold and what the bits around
                // it held before.
                std::vector<uint8_t> expected = dst;
                for (int32_t i = 0; i < width; ++i)
                    SetPixel(expected.data(), dstBit + i, Pixel(src.data(), srcBit + i));
                int32_t touched = CopyBits(dst.data(), dstBit, src.data(), srcBit, width);
                ASSERT_EQ(dst, expected) << dstBit << " " << srcBit << " " << width;
                // The return value counts destination bytes from the first byte to the one holding
                // the run's last bit: dstBit 5 and width 4 end at bit 8, giving (5 + 4 + 7) / 8 =
                // 2.
                ASSERT_EQ(touched, (dstBit + width + 7) / 8);
            }
}

// Lengths 0, 1, 2 and 7 cover an empty call and both odd and even counts.
TEST(InvertBits, ComplementsEveryByteOfOddAndEvenLengths)
{
    for (size_t length : {0u, 1u, 2u, 7u}) {
        // One byte more than length is drawn and must stay unchanged, so a write past the length
        // shows as a mismatch.
        std::vector<uint8_t> bytes = RandomBytes(length + 1, uint32_t(length));
        std::vector<uint8_t> expected = bytes;
        for (size_t i = 0; i < length; ++i)
            expected[i] = uint8_t(~expected[i]);
        InvertBits(bytes.data(), length);
        EXPECT_EQ(bytes, expected);
    }
}

// One table lookup: the group length and rule passed to ConstructReductionTable, a table slot, and
// the byte expected in that slot.
struct TableEntryCase
{
    int32_t n;
    uint32_t rule;
    uint8_t index;
    uint8_t entry;
};

TEST(ReductionTable, EntriesFoldTheGroupByTheRule)
{
    // Read as the next test reads the table, the entry for a group of n holds its result at bit 9
    // - n and the group of n + 1 at bit 8 - n. With n = 2 and the OR rule, index 0x40 starts 01
    // and 010, both containing a 1, so bits 7 and 6 are set: 0xC0. With the AND rule, 0xC0 starts
    // 11 (all ones) and 110 (not), giving 0x80.
    const TableEntryCase cases[] = {{2, 0x55, 0x40, 0xC0}, {2, 0x55, 0x20, 0x60}, {2, 0x55, 0xFF, 0xFF},
                                    {2, 0xFF, 0xC0, 0x80}, {2, 0xFF, 0xE0, 0xE0}, {3, 0x55, 0x20, 0x60},
                                    {2, 0xAA, 0x40, 0xC0}, {2, 0xAA, 0x60, 0x60}, {7, 0x00, 0x81, 0x07}};
    for (const auto& c : cases) {
        uint8_t table[256];
        ConstructReductionTable(table, c.n, c.rule);
        // An all-zero group folds to 0 under every rule tried here.
        EXPECT_EQ(table[0], 0);
        EXPECT_EQ(table[c.index], c.entry) << c.n << " " << c.rule << " " << int(c.index);
    }
}

// With all codes OR a group's value is 1 when any pixel is; with all codes AND only when all are.
TEST(ReductionTable, OrAndAndRulesOverEveryGroupLength)
{
    // Both the group of n and the group of n + 1 are checked for each index, since the table
    // answers for both lengths.
    for (int32_t n = 2; n <= 7; ++n)
        for (uint32_t rule : {0x55u, 0xFFu}) {
            uint8_t table[256];
            ConstructReductionTable(table, n, rule);
            for (uint32_t index = 1; index < 256; ++index)
                for (int32_t group : {n, n + 1}) {
                    // The group is the top `group` bits of the index, the first pixels in order:
                    // index 0xB0 with a group of 3 gives 0b101.
                    uint32_t groupBits = index >> (8 - group);
                    // Under AND the group must equal all ones, (1 << group) - 1, for example 0b111
                    // when the group is 3.
                    int expected = rule == 0x55 ? groupBits != 0 : groupBits == (1u << group) - 1;
                    ASSERT_EQ((table[index] >> (9 - group)) & 1, expected) << n << " " << index << " " << group;
                }
        }
}

TEST(ReductionTable, GroupLengthOutsideTwoToSevenLeavesTheTable)
{
    for (int32_t n : {-1, 0, 1, 8, 1000}) {
        // The 0x5A fill shows whether any byte was written.
        std::vector<uint8_t> table(256, 0x5A);
        ConstructReductionTable(table.data(), n, 0x55);
        EXPECT_EQ(table, std::vector<uint8_t>(256, 0x5A)) << n;
    }
}

// The segment bits of a pattern in use order: those below the leading 1, lowest first.
std::vector<int> PatternBits(uint16_t pattern)
{
    std::vector<int> bits;
    for (int bit = 0; (pattern >> (bit + 1)) != 0; ++bit)
        bits.push_back((pattern >> bit) & 1);
    return bits;
}

// A row scaled one pixel at a time. `pixels` runs to the end of the run's last byte; those
// after the run's width count as 0.
std::vector<int> ScaleRowByPixels(const std::vector<int>& pixels, int32_t width, const ScaleSolution& scale,
                                  const uint8_t* table)
{
    // A copy keeps the first width pixels as they are.
    if (scale.method == SCALE_COPY)
        return {pixels.begin(), pixels.begin() + width};
    std::vector<int> bits = PatternBits(scale.pattern);
    size_t segment = 0;
    // Each segment is step long plus the next pattern bit, cycling through the pattern: step 3
    // with pattern 0b101 gives segments of 4, 3, 4, 3 and so on.
    auto nextLength = [&] { return scale.step + bits[segment++ % bits.size()]; };
    // Pixels past the run's width read as 0, both for a segment that overhangs the end and for the
    // merge's 8-pixel window.
    auto at = [&](int32_t x) { return x < width ? pixels[size_t(x)] : 0; };
    std::vector<int> out;
    for (int32_t pos = 0; pos < width;) {
        int32_t n = nextLength();
        switch (scale.method) {
        // Sampling gives one destination pixel per segment, the segment's first pixel.
        case SCALE_SAMPLE:
            out.push_back(at(pos));
            pos += n;
            break;
        case SCALE_MERGE: {
            // The index packs the 8 pixels starting at pos, the first pixel in the top bit. The
            // result is the entry's bit 9 - n, the one the reduction-table tests read for a group
            // of n; with n = 3 that is bit 6.
            uint32_t index = 0;
            for (int32_t i = 0; i < 8; ++i)
                index = index << 1 | uint32_t(at(pos + i));
            out.push_back((table[index] >> (9 - n)) & 1);
            pos += n;
            break;
        }
        // Dropping keeps the first n - 1 pixels of each n-pixel segment, leaves out the last, and
        // stops at the run's end.
        case SCALE_DROP:
            for (int32_t i = 0; i < n - 1 && pos + i < width; ++i)
                out.push_back(at(pos + i));
            pos += n;
            break;
        // Duplicating turns n - 1 source pixels into n: it copies them, then repeats the next
        // pixel without consuming it, or the last pixel at the run's end. With n = 3 and pixels a
        // b c d e this gives a b c, then c d e, then a shorter tail e, since only one pixel is
        // left.
        case SCALE_DUPLICATE:
            if (n - 1 > width - pos) {
                while (pos < width)
                    out.push_back(at(pos++));
                break;
            }
            for (int32_t i = 0; i < n - 1; ++i)
                out.push_back(at(pos++));
            out.push_back(pos < width ? at(pos) : at(pos - 1));
            break;
        // Repeating, the remaining method, writes each source pixel n times.
        default:
            for (int32_t i = 0; i < n; ++i)
                out.push_back(at(pos));
            ++pos;
        }
    }
    return out;
}

// For each ratio, width and source bit offset, the checks are: the pixel count against
// ScaledRowPixels, each pixel against the model, the bits after the last pixel up to the returned
// byte count, and the 0xCC bytes past that count.
TEST(RowConverters, EveryMethodMatchesThePixelModel)
{
    // Reductions by 2 to 7, the fax ratios, enlargements, and steps at both ends of their ranges.
    const std::pair<int, int> ratios[] = {{1, 1},   {2, 1},   {3, 1},     {4, 1},      {5, 1},      {6, 1},
                                          {7, 1},   {5, 2},   {9, 1},     {20, 1},     {7, 5},      {4, 3},
                                          {5, 7},   {2, 3},   {1, 2},     {1, 3},      {2, 5},      {3, 7},
                                          {204, 98}, {98, 204}, {100, 211}, {1728, 640}, {1728, 800}, {1, 127},
                                          {33, 32}, {32, 33}, {41, 40}, {40, 41}};
    for (auto [s, d] : ratios) {
        ScaleSolution scale;
        ASSERT_EQ(LIBMapSolve(LUMETRA_RATIO(s, d), &scale), 1);
        uint8_t table[256] = {};
        if (scale.method == SCALE_MERGE)
            ConstructReductionTable(table, scale.step, 0x55);
        for (int32_t width : {1, 2, 7, 8, 9, 33, 100, 203})
            for (int32_t srcBit : {0, 3, 7}) {
                // Bytes covering srcBit plus width bits: srcBit 7 and width 2 need 2 bytes.
                size_t runBytes = size_t(srcBit + width + 7) / 8;
                std::vector<uint8_t> src = RandomBytes(runBytes, uint32_t(s * 1000 + d + width));
                std::vector<int> pixels;
                // The model is given pixels up to the end of the last byte, and its `at` reads
                // those after the width as 0.
                for (int64_t x = srcBit; x < int64_t(runBytes) * 8; ++x)
                    pixels.push_back(Pixel(src.data(), x));
                std::vector<int> expected = ScaleRowByPixels(pixels, width, scale, table);
                ASSERT_EQ(int64_t(expected.size()), ScaledRowPixels(scale, width)) << s << ":" << d << " " << width;
                // The destination has a few spare bytes filled with 0xCC past the longest possible
                // row.
                std::vector<uint8_t> dst(expected.size() / 8 + 4, 0xCC);
                int32_t bytes = ConvertRow(dst.data(), src.data(), srcBit, width, scale, table);
                ASSERT_EQ(bytes, int32_t(expected.size() + 7) / 8);
                for (size_t x = 0; x < expected.size(); ++x)
                    ASSERT_EQ(Pixel(dst.data(), int64_t(x)), expected[x]) << s << ":" << d << " w" << width << " x" << x;
                // For a copy only the pixels themselves are checked. Every other method must leave
                // the remaining bits of its last byte at 0.
                int64_t padEnd = scale.method == SCALE_COPY ? int64_t(expected.size()) : int64_t(bytes) * 8;
                for (int64_t x = int64_t(expected.size()); x < padEnd; ++x)
                    ASSERT_EQ(Pixel(dst.data(), x), 0) << "tail bits of " << s << ":" << d;
                for (size_t i = size_t(bytes); i < dst.size(); ++i)
                    ASSERT_EQ(dst[i], 0xCC) << "byte beyond the row of " << s << ":" << d;
            }
    }
}

// With OR, each group containing a 1 gives 1: 100 000 110 000 111 011 111 111 gives 10101111. With
// AND, only the 111 groups give 1: 00001011.
TEST(RowConverters, ReductionToAThirdMergesEveryThreePixels)
{
    ScaleSolution scale;
    ASSERT_EQ(LIBMapSolve(LUMETRA_RATIO(3, 1), &scale), 1);
    ASSERT_EQ(scale.method, SCALE_MERGE);
    const uint8_t src[3] = {0b10000011, 0b00001110, 0b11111111};  // groups 100 000 110 000 111 011 111 111
    uint8_t table[256];
    // The 24 pixels fold into 8 destination pixels, exactly one byte.
    uint8_t dst[1] = {};
    ConstructReductionTable(table, scale.step, 0x55);
    ASSERT_EQ(ConvertRow(dst, src, 0, 24, scale, table), 1);
    EXPECT_EQ(dst[0], 0b10101111);
    ConstructReductionTable(table, scale.step, 0xFF);
    ASSERT_EQ(ConvertRow(dst, src, 0, 24, scale, table), 1);
    EXPECT_EQ(dst[0], 0b00001011);
}

// A CacheTest fixture built with 0. It adds a helper that solves a ratio and one that opens a page
// written by netpbm.
class ConstructBitmap : public CacheTest
{
protected:
    ConstructBitmap() : CacheTest(0) {}

    // A helper that returns a value cannot use ASSERT, which only works in functions returning
    // void, so a failed solve is recorded by EXPECT and the zeroed record is returned.
    static ScaleSolution Solve(int s, int d)
    {
        ScaleSolution scale{};
        EXPECT_EQ(LIBMapSolve(LUMETRA_RATIO(s, d), &scale), 1);
        return scale;
    }

    // A page written as a G3 TIFF by netpbm and opened by the library.
    static int32_t OpenToolPage(const BitImage& page)
    {
        std::string pbm = TempPath("page.pbm");
        std::string tiff = TempPath("page.tif");
        WritePbm(pbm, page);
        // If pnmtotiff exits nonzero the helper returns 0, which the callers' ASSERT_GT turns into
        // a failure.
        if (RunProgram({"pnmtotiff", "-g3", pbm}, tiff) != 0)
            return 0;
        return LIBOpenImage(PathRef(tiff), 0, 0, nullptr, 0);
    }
};

TEST_F(ConstructBitmap, OneToOneReproducesTheRowsOfAToolPage)
{
    if (!HaveProgram("pnmtotiff"))
        GTEST_SKIP() << "netpbm missing";
    BitImage page = MakeTestPage(1728, 300, 8);
    int32_t handle = OpenToolPage(page);
    ASSERT_GT(handle, 0);
    PictureMetric metric;
    ASSERT_EQ(LIBGetImageMetric(handle, &metric), 1);
    ScaleSolution one = Solve(1, 1);
    // Columns 5 to 1720 of rows 10 to 289, the band from 30 on: destination rows 30 to 289.
    const int32_t width = 1715;
    // A row of 220 bytes holds 1760 pixels, more than the 1715 copied, and 300 rows leave rows 260
    // to 299 untouched.
    LumetraBitmap bitmap{0, 0, 300, 220, 1, 1, nullptr};
    // Each byte is filled with 0xA5, so every bit the call does not write keeps a known value.
    std::vector<uint8_t> bits(size_t(bitmap.bmHeight) * bitmap.bmWidthBytes, 0xA5);
    LumetraRect clip{0, 30, 0, 1000};
    LumetraRect source{5, 10, 5 + width, 290};
    // Source rows 10 to 290 meet the band from 30 in rows 30 to 290, which is 260 rows. They are
    // written from the buffer's first row, so buffer row 0 holds source row 30.
    ASSERT_EQ(LIBConstructBitmap(handle, &one, &one, bits.data(), &bitmap, &clip, &source, nullptr), 260);
    for (int32_t row = 0; row < bitmap.bmHeight; ++row) {
        const uint8_t* out = bits.data() + size_t(row) * bitmap.bmWidthBytes;
        for (int32_t x = 0; x < bitmap.bmWidthBytes * 8; ++x) {
            // An untouched bit at column x is bit x % 8 of 0xA5, since every byte held that fill.
            int expected = Pixel(std::vector<uint8_t>{0xA5}.data(), x % 8);
            if (row < 260 && x < width)
                expected = Pixel(page.Row(30 + row), 5 + x) ^ metric.whiteIsOne;
            ASSERT_EQ(Pixel(out, x), expected) << row << " " << x;
        }
    }
}

TEST_F(ConstructBitmap, VerticalReductionTakesTheFirstRowOfEachDestinationRow)
{
    BitImage page = MakeTestPage(64, 200, 2);
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    ScaleSolution one = Solve(1, 1);
    ScaleSolution third = Solve(3, 1);  // rows 0, 3, 6, ... give destination rows 0, 1, 2, ...
    // The image is 64 pixels wide, 8 bytes a row. Source rows 0, 3, ..., 198 make 67 destination
    // rows.
    LumetraBitmap bitmap{0, 0, 67, 8, 1, 1, nullptr};
    std::vector<uint8_t> bits(size_t(67 * 8), 0);
    LumetraRect clip{0, 0, 0, 67};
    LumetraRect source{0, 0, 64, 200};
    ASSERT_EQ(LIBConstructBitmap(handle, &one, &third, bits.data(), &bitmap, &clip, &source, nullptr), 67);
    for (int32_t row = 0; row < 67; ++row)
        ASSERT_EQ(std::memcmp(bits.data() + row * 8, page.Row(row * 3), 8), 0) << row;
}

TEST_F(ConstructBitmap, VerticalEnlargementRepeatsRowsInsideTheBandOnly)
{
    BitImage page = MakeTestPage(48, 20, 4);
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    ScaleSolution one = Solve(1, 1);
    ScaleSolution triple = Solve(1, 3);
    ASSERT_EQ(triple.method, SCALE_REPEAT);
    LumetraBitmap bitmap{0, 0, 9, 6, 1, 1, nullptr};
    std::vector<uint8_t> bits(size_t(9 * 6), 0xEE);
    // Each source row becomes three destination rows, so the first buffer row is destination row
    // 4.
    LumetraRect clip{0, 4, 0, 11};  // rows 4 and 5 of source row 1, 6 to 8 of row 2, 9 and 10 of row 3
    LumetraRect source{0, 0, 48, 20};
    ASSERT_EQ(LIBConstructBitmap(handle, &one, &triple, bits.data(), &bitmap, &clip, &source, nullptr), 7);
    const int sourceRows[] = {1, 1, 2, 2, 2, 3, 3};
    for (int32_t row = 0; row < 7; ++row)
        ASSERT_EQ(std::memcmp(bits.data() + row * 6, page.Row(sourceRows[row]), 6), 0) << row;
    // The bitmap has 9 rows and 7 are written, so the last 2 rows of 6 bytes must keep the 0xEE
    // fill.
    EXPECT_EQ(std::vector<uint8_t>(bits.begin() + 7 * 6, bits.end()), std::vector<uint8_t>(12, 0xEE));
}

TEST_F(ConstructBitmap, ScaledRowsAcrossStripsMatchTheConverterOfEachRow)
{
    // 400 rows make seven strips, the last holding 16 rows, so the selected rows cross strip
    // boundaries.
    BitImage page = MakeTestPage(1728, 400, 6);  // 64 rows per strip
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    for (auto [s, d] : {std::pair{1728, 640}, std::pair{2, 1}, std::pair{5, 7}, std::pair{1, 2}}) {
        ScaleSolution h = Solve(s, d);
        ScaleSolution v = Solve(s, d);
        uint8_t table[256] = {};
        ConstructReductionTable(table, h.step, 0x55);
        // The scaled width rounded up to bytes: 1728 pixels at 2:1 give 864 pixels, 108 bytes.
        int32_t rowBytes = int32_t((ScaledRowPixels(h, 1728) + 7) / 8);
        // For methods from SCALE_DUPLICATE on, each of the 400 rows yields d / s rows (1:2 gives
        // 800). Otherwise one row is made per step, counted from row 0: 2:1 gives 399 / 2 + 1 =
        // 200, and 1728:640 gives 148.
        int64_t rows = v.method >= SCALE_DUPLICATE ? 400 * int64_t(d) / s : 399 * int64_t(d) / s + 1;
        LumetraBitmap bitmap{0, 0, int32_t(rows), rowBytes, 1, 1, nullptr};
        std::vector<uint8_t> bits(size_t(rows * rowBytes));
        LumetraRect clip{0, 0, 0, int32_t(rows)};
        LumetraRect source{0, 0, 1728, 400};
        ASSERT_EQ(LIBConstructBitmap(handle, &h, &v, bits.data(), &bitmap, &clip, &source, table), rows);
        std::vector<uint8_t> expected(static_cast<size_t>(rowBytes));
        for (int64_t row = 0; row < rows; ++row) {
            // The source row mapped onto the row: the last one for an enlargement, else the first.
            int64_t y = v.method >= SCALE_DUPLICATE ? ((row + 1) * s + d - 1) / d - 1 : (row * s + d - 1) / d;
            ConvertRow(expected.data(), page.Row(int32_t(y)), 0, 1728, h, table);
            ASSERT_EQ(std::memcmp(bits.data() + row * rowBytes, expected.data(), size_t(rowBytes)), 0)
                << s << ":" << d << " row " << row;
        }
    }
}

TEST_F(ConstructBitmap, PlanesFollowEachOtherBmHeightRowsApart)
{
    BitImage first = MakeTestPage(32, 40, 1);
    BitImage second = MakeTestPage(32, 40, 9);
    int32_t handle = ImageOfPlanes({first, second});
    ASSERT_GT(handle, 0);
    ScaleSolution one = Solve(1, 1);
    // Two planes of 50 rows of 4 bytes, of which 40 rows are written per plane.
    LumetraBitmap bitmap{0, 0, 50, 4, 2, 1, nullptr};
    std::vector<uint8_t> bits(size_t(2 * 50 * 4), 0);
    LumetraRect clip{0, 0, 0, 40};
    LumetraRect source{0, 0, 32, 40};
    ASSERT_EQ(LIBConstructBitmap(handle, &one, &one, bits.data(), &bitmap, &clip, &source, nullptr), 40);
    EXPECT_EQ(std::memcmp(bits.data(), first.bits.data(), first.bits.size()), 0);
    // The second plane starts a full bmHeight of rows, 50 × 4 bytes, after the first, even though
    // only 40 rows were written into each.
    EXPECT_EQ(std::memcmp(bits.data() + 50 * 4, second.bits.data(), second.bits.size()), 0);
}

// With the smallest cache (two active blocks) and no read-ahead, what is cached shows which
// strips were locked.
TEST_F(ConstructBitmap, BottomOnAStripBoundaryLocksNoStripBelowAndAFullCacheGivesMinus3)
{
    // A 1728-pixel row is 216 bytes, and the source ends at row 64, exactly where strip 1 begins.
    BitImage page = MakeTestPage(1728, 192, 3);  // three strips of 64 rows
    int32_t handle = ImageOf(page, IMG_NO_READAHEAD);
    ASSERT_GT(handle, 0);
    ASSERT_GE(LIBCacheAllocate(), 0);  // one block stays free
    ScaleSolution one = Solve(1, 1);
    LumetraBitmap bitmap{0, 0, 64, 216, 1, 1, nullptr};
    std::vector<uint8_t> bits(size_t(64 * 216));
    LumetraRect clip{0, 0, 0, 64};
    LumetraRect source{0, 0, 1728, 64};
    ASSERT_EQ(LIBConstructBitmap(handle, &one, &one, bits.data(), &bitmap, &clip, &source, nullptr), 64);
    EXPECT_EQ(std::memcmp(bits.data(), page.Row(0), bits.size()), 0);
    // Strip 0 is cached in some state, while strip 1, which starts at the source's bottom edge,
    // was never brought in.
    EXPECT_GE(FindCacheEntry(handle, 0, 0, ANY_STATE), 0);
    EXPECT_LT(FindCacheEntry(handle, 1, 0, ANY_STATE), 0);
    // With this block also held, the call cannot get a block for the strip and reports
    // LIB_ERR_CACHE.
    ASSERT_GE(LIBCacheAllocate(), 0);  // now no block is free
    EXPECT_EQ(LIBConstructBitmap(handle, &one, &one, bits.data(), &bitmap, &clip, &source, nullptr), LIB_ERR_CACHE);
}

TEST_F(ConstructBitmap, RefusesWhatWouldLeaveTheBuffersAndClipsTheRest)
{
    BitImage page = MakeTestPage(100, 50, 5);
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    ScaleSolution one = Solve(1, 1);
    ScaleSolution twice = Solve(1, 2);
    ScaleSolution third = Solve(3, 1);
    ScaleSolution zeroWord = one;
    // A ratio word holds the source in its high 16 bits and the destination in its low bits, so 1
    // << 16 is 1:0, a zero destination.
    zeroWord.ratio = 1u << 16;
    ScaleSolution badMethod = one;
    // Method 6 lies past the six methods the solver produces.
    badMethod.method = 6;
    LumetraBitmap bitmap{0, 0, 10, 13, 1, 1, nullptr};
    LumetraBitmap twoPlanes = bitmap;
    twoPlanes.bmPlanes = 2;
    LumetraBitmap noPlanes = bitmap;
    noPlanes.bmPlanes = 0;
    LumetraRect clip{0, 0, 0, 10};
    LumetraRect source{0, 0, 100, 10};
    // Exactly bmHeight rows of bmWidthBytes: anything written beyond shows under ASan.
    std::vector<uint8_t> bits(size_t(10 * 13));
    // Each combination here must be refused with LIB_ERR_ARGUMENT: a zero ratio word, an unknown
    // method, a merge with no table, two planes for a one-plane image, and zero planes.
    struct Refused
    {
        const ScaleSolution* h;
        const ScaleSolution* v;
        const LumetraBitmap* bitmap;
        const uint8_t* table;
    } refused[] = {{&one, &zeroWord, &bitmap, nullptr},  {&badMethod, &one, &bitmap, nullptr},
                   {&third, &one, &bitmap, nullptr},     {&one, &one, &twoPlanes, nullptr},
                   {&one, &one, &noPlanes, nullptr}};
    for (const auto& r : refused)
        EXPECT_EQ(LIBConstructBitmap(handle, r.h, r.v, bits.data(), r.bitmap, &clip, &source, r.table),
                  LIB_ERR_ARGUMENT);
    // A handle the test never opened is refused too.
    EXPECT_EQ(LIBConstructBitmap(handle + 1, &one, &one, bits.data(), &bitmap, &clip, &source, nullptr),
              LIB_ERR_ARGUMENT);
    // A source beyond the image is clipped to it, a band taller than the bitmap to bmHeight
    // rows, and a row longer than bmWidthBytes to them.
    LumetraRect beyond{-20, 45, 500, 9000};
    // The source is clipped to rows 45 to 50, which lie entirely outside the band of 0 to 10, so
    // no rows are produced.
    EXPECT_EQ(LIBConstructBitmap(handle, &one, &one, bits.data(), &bitmap, &clip, &beyond, nullptr), 0);
    LumetraRect tallBand{0, 40, 0, 1000};
    LumetraRect lastRows{0, 30, 100, 50};
    // Rows 30 to 50 meet the band from 40 in rows 40 to 50, exactly bmHeight rows, so the first
    // buffer row is source row 40. A 100-pixel row is 13 bytes.
    EXPECT_EQ(LIBConstructBitmap(handle, &one, &one, bits.data(), &bitmap, &tallBand, &lastRows, nullptr), 10);
    EXPECT_EQ(std::memcmp(bits.data(), page.Row(40), 13), 0);
    LumetraRect allBand{0, 0, 0, 1000};
    LumetraRect all{-5, -5, 5000, 5000};
    // Doubled vertically, the 50 clipped rows become 100, and the band is cut to 10 rows, so
    // buffer row 9 is the second copy of source row 4.
    EXPECT_EQ(LIBConstructBitmap(handle, &one, &twice, bits.data(), &bitmap, &allBand, &all, nullptr), 10);
    EXPECT_EQ(std::memcmp(bits.data() + 13 * 9, page.Row(4), 13), 0);
    // Five bytes hold 40 pixels, fewer than either the 200 pixels of the doubled row or the 100 of
    // the plain one, so both are cut to the bitmap's width.
    for (const ScaleSolution* wide : {&twice, &one}) {
        LumetraBitmap narrow{0, 0, 10, 5, 1, 1, nullptr};
        std::vector<uint8_t> narrowBits(size_t(10 * 5));
        EXPECT_EQ(LIBConstructBitmap(handle, wide, &one, narrowBits.data(), &narrow, &allBand, &all, nullptr), 10);
        std::vector<uint8_t> whole(25);
        // No table is needed, since neither method merges. 25 bytes hold the 200 doubled pixels.
        ConvertRow(whole.data(), page.Row(9), 0, 100, *wide, nullptr);
        EXPECT_EQ(std::memcmp(narrowBits.data() + 5 * 9, whole.data(), 5), 0);
    }
}

// Source edges anywhere in the 32-bit range: an inverted or empty rectangle gives no rows (its
// width once overflowed into hundreds of millions of pixels), a huge one is clipped.
TEST_F(ConstructBitmap, SourceEdgesAtTheEndsOfTheRangeAreClipped)
{
    BitImage page = MakeTestPage(100, 50, 6);
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    ScaleSolution one = Solve(1, 1);
    LumetraBitmap bitmap{0, 0, 50, 13, 1, 1, nullptr};
    // 50 rows of 13 bytes cover the whole 100 by 50 image.
    std::vector<uint8_t> bits(size_t(50 * 13));
    LumetraRect band{0, 0, 0, 50};
    struct Case
    {
        LumetraRect source;
        int32_t rows;
    } cases[] = {{{1521726304, 0, -2135706699, 10}, 0},
                 {{INT32_MAX, 0, INT32_MIN, 50}, 0},
                 {{0, INT32_MAX, 100, INT32_MIN}, 0},
                 {{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, 0},
                 {{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}, 0},
                 {{-2135706699, 0, 1521726304, 50}, 50},
                 {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 50}};
    for (const Case& c : cases) {
        EXPECT_EQ(LIBConstructBitmap(handle, &one, &one, bits.data(), &bitmap, &band, &c.source, nullptr), c.rows)
            << c.source.left << "," << c.source.top << "," << c.source.right << "," << c.source.bottom;
    }
    // The last case leaves buffer row 49 holding source row 49.
    EXPECT_EQ(std::memcmp(bits.data() + 13 * 49, page.Row(49), 13), 0);
}

// At every scale, the bits of a destination row after its last pixel keep their values (in
// its last byte as well), also in the rows that repeat a row when enlarging vertically; the
// pixels themselves are the converter's.
TEST_F(ConstructBitmap, BitsAfterTheLastPixelOfARowKeepTheirValues)
{
    BitImage page = MakeTestPage(101, 40, 9);
    int32_t handle = ImageOf(page);
    ASSERT_GT(handle, 0);
    // Horizontal ratios cover every method, each paired with no vertical scaling and with a
    // vertical tripling.
    const std::pair<int, int> ratios[] = {{1, 1}, {2, 1}, {3, 1}, {9, 1}, {3, 2}, {2, 3}, {1, 2}, {1, 3}};
    for (auto [s, d] : ratios)
        for (int vertical : {1, 3}) {
            ScaleSolution h = Solve(s, d);
            ScaleSolution v = Solve(1, vertical);
            uint8_t table[256] = {};
            if (h.method == SCALE_MERGE)
                ConstructReductionTable(table, h.step, 0x55);
            // 80 bytes a row hold 640 pixels, more than the widest result, 101 pixels at 1:3,
            // which is 303.
            LumetraBitmap bitmap{0, 0, 40 * vertical, 80, 1, 1, nullptr};
            std::vector<uint8_t> bits(size_t(bitmap.bmHeight) * 80, 0xA5);
            LumetraRect band{0, 0, 0, bitmap.bmHeight};
            LumetraRect source{0, 0, 101, 40};
            ASSERT_EQ(LIBConstructBitmap(handle, &h, &v, bits.data(), &bitmap, &band, &source, table), 40 * vertical);
            const int64_t pixels = ScaledRowPixels(h, 101);
            for (int32_t y = 0; y < bitmap.bmHeight; ++y) {
                // expected starts as the 0xA5 fill and takes the converter's pixels one at a time,
                // so every bit after the last pixel, in the row's last byte as well, must still
                // hold the fill.
                std::vector<uint8_t> converted(80, 0), expected(80, 0xA5);
                // With tripling, destination rows 3y, 3y + 1 and 3y + 2 all come from source row
                // y.
                ConvertRow(converted.data(), page.Row(y / vertical), 0, 101, h, table);
                for (int64_t x = 0; x < pixels; ++x)
                    SetPixel(expected.data(), x, Pixel(converted.data(), x));
                ASSERT_EQ(std::vector<uint8_t>(bits.begin() + y * 80, bits.begin() + y * 80 + 80), expected)
                    << s << ":" << d << " x" << vertical << " row " << y;
            }
        }
}

// Merging reads no pixel beside the source rectangle: what lies right of it, in the same
// byte, does not change the last destination pixel.
TEST_F(ConstructBitmap, MergingSeesNoPixelBesideTheRectangle)
{
    BitImage page = MakeTestPage(64, 16, 2);
    BitImage besideSet = page;
    // The two pages differ only in columns 37 to 63, right of the source's right edge. Equal
    // outputs therefore show those columns never reached the result.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 37; x < 64; ++x) {
            // A 64-pixel row is 8 bytes.
            SetPixel(page.bits.data() + size_t(y) * 8, x, 0);
            SetPixel(besideSet.bits.data() + size_t(y) * 8, x, 1);
        }
    ScaleSolution third = Solve(3, 1);
    ASSERT_EQ(third.method, SCALE_MERGE);
    uint8_t table[256];
    ConstructReductionTable(table, third.step, 0xFF); // AND: a 0 beside the rectangle would show
    ScaleSolution one = Solve(1, 1);
    // Four bytes hold 32 pixels, more than the eleven merged ones.
    LumetraBitmap bitmap{0, 0, 16, 4, 1, 1, nullptr};
    LumetraRect band{0, 0, 0, 16};
    LumetraRect source{5, 0, 37, 16}; // 32 pixels: ten groups of three and one of two
    std::vector<uint8_t> clear(64, 0), set(64, 0);
    int32_t clearHandle = ImageOf(page);
    int32_t setHandle = ImageOf(besideSet);
    ASSERT_EQ(LIBConstructBitmap(clearHandle, &third, &one, clear.data(), &bitmap, &band, &source, table), 16);
    ASSERT_EQ(LIBConstructBitmap(setHandle, &third, &one, set.data(), &bitmap, &band, &source, table), 16);
    EXPECT_EQ(clear, set);
}

// Random rectangles, bands, bitmap sizes and scales: whatever is asked, nothing is written
// outside the bmPlanes * bmHeight * bmWidthBytes bytes (the buffer has exactly that size, so
// ASan sees any stray write), and no more than bmHeight rows are reported.
TEST_F(ConstructBitmap, NoArgumentsLeadOutsideTheBuffers)
{
    int32_t handle = ImageOfPlanes({MakeTestPage(203, 150, 1), MakeTestPage(203, 150, 2)});
    ASSERT_GT(handle, 0);
    std::mt19937 random(7);
    // Picks an integer from low to high inclusive by taking a draw modulo the range's size.
    auto pick = [&random](int32_t low, int32_t high) { return low + int32_t(random() % uint32_t(high - low + 1)); };
    int32_t trialsWithRows = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        ScaleSolution h{}, v{};
        ASSERT_EQ(LIBMapSolve(LUMETRA_RATIO(pick(1, 12), pick(1, 12)), &h), 1);
        ASSERT_EQ(LIBMapSolve(LUMETRA_RATIO(pick(1, 12), pick(1, 12)), &v), 1);
        uint8_t table[256];
        ConstructReductionTable(table, h.step, uint32_t(pick(0, 255)));
        // bmHeight may be 0, which makes the buffer empty, and the plane count is 1 or 2.
        LumetraBitmap bitmap{0, 0, pick(0, 40), pick(1, 40), uint16_t(pick(1, 2)), 1, nullptr};
        std::unique_ptr<uint8_t[]> bits(new uint8_t[size_t(bitmap.bmPlanes) * bitmap.bmHeight * bitmap.bmWidthBytes]);
        // Clip and source extents can come out negative, which makes the rectangles inverted.
        LumetraRect clip{0, pick(-20, 200), 0, 0};
        clip.bottom = clip.top + pick(-5, 100);
        LumetraRect source{pick(-50, 220), pick(-50, 160), 0, 0};
        source.right = source.left + pick(-10, 300);
        source.bottom = source.top + pick(-10, 200);
        int32_t rows = LIBConstructBitmap(handle, &h, &v, bits.get(), &bitmap, &clip, &source, table);
        ASSERT_GE(rows, 0) << trial;
        ASSERT_LE(rows, bitmap.bmHeight) << trial;
        trialsWithRows += rows > 0;
    }
    // The fixed seed makes the trials repeat exactly, and enough of them must produce rows for the
    // bounds checks to mean anything.
    EXPECT_GT(trialsWithRows, 100);  // the trials do reach the rows
}

}
