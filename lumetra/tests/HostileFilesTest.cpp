// Damaged and lying files made from tool-written pages: every open either fails with a
// negative code or gives an image whose strips can be read; nothing crashes, hangs or reads
// out of bounds (the suite also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageTable.h"
#include "TestSupport.h"
#include "TiffFields.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// Fixture for the damaged-file tests. Its SetUp skips before the base set-up when any of the three
// outside tools is missing.
class HostileFiles : public CacheTest
{
protected:
    HostileFiles() : CacheTest(256) {}
    void SetUp() override
    {
        if (!HaveProgram("tiffcp") || !HaveProgram("pamtotiff") || !HaveProgram("ppmtopcx")) {
            GTEST_SKIP() << "libtiff-tools or netpbm missing";
        }
        // GTEST_SKIP returns from SetUp, so CacheTest::SetUp is only reached when all the tools
        // are present.
        CacheTest::SetUp();
    }

    // Builds a PBM page, converts it with pamtotiff -miniswhite, and recompresses it with tiffcp
    // using the given options. It returns the final file's bytes, or an empty vector if either
    // tool fails; callers assert on that empty result.
    static std::vector<uint8_t> ToolTiff(const std::string& name, const std::vector<std::string>& options)
    {
        const std::string pbm = TempPath(name + ".pbm");
        const std::string plain = TempPath(name + "-plain.tif");
        const std::string tiff = TempPath(name + ".tif");
        WritePbm(pbm, MakeTestPage(1728, 200, 11));
        std::vector<std::string> arguments = {"tiffcp"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.insert(arguments.end(), {plain, tiff});
        if (RunProgram({"pamtotiff", "-miniswhite", pbm}, plain) != 0 || RunProgram(arguments) != 0) {
            return {};
        }
        return ReadFile(tiff);
    }

    // The file names are fixed, so each call overwrites the previous PCX. Only the page width
    // changes between callers.
    static std::vector<uint8_t> ToolPcx(int32_t width)
    {
        const std::string pbm = TempPath("hostile.pbm");
        const std::string pcx = TempPath("hostile.pcx");
        WritePbm(pbm, MakeTestPage(width, 60, 12));
        return RunProgram({"ppmtopcx", "-quiet", pbm}, pcx) == 0 ? ReadFile(pcx) : std::vector<uint8_t>{};
    }

    // Opens page 0 of the bytes; an image must be readable strip by strip and close.
    static int32_t OpenAndRead(const std::vector<uint8_t>& bytes, BitImage* rows = nullptr)
    {
        const std::string path = TempPath("hostile.bin");
        WriteFile(path, bytes);
        // Any result of 0 or less is returned unchanged, so callers can see the failure code.
        const int32_t handle = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
        if (handle > 0) {
            const BitImage image = ReadImageRows(handle);
            EXPECT_FALSE(image.bits.empty());
            if (rows) {
                *rows = image;
            }
            EXPECT_EQ(LIBCloseImage(handle), 1);
        }
        // Checked after every file, so neither a failed open nor a closed image may keep a table
        // slot.
        EXPECT_EQ(OpenImageCount(), 0);
        return handle;
    }
};

struct Sample
{
    const char* name;
    std::vector<std::string> tiffcp; // empty: a PCX
};

// "-r 100000" asks for more rows per strip than the 200-row page has, so the whole page sits in
// one strip. The fill test relies on that when it reads only the first strip offset and byte
// count.
const Sample SAMPLES[] = {
    {"g3", {"-c", "g3", "-r", "100000"}},
    {"g3-2d", {"-c", "g3:2d", "-f", "lsb2msb"}},
    {"packbits", {"-c", "packbits"}},
    {"none", {"-c", "none"}},
    {"pcx", {}},
};

TEST_F(HostileFiles, TruncatedFilesOpenOrFail)
{
    for (const Sample& sample : SAMPLES) {
        const std::vector<uint8_t> whole = sample.tiffcp.empty() ? ToolPcx(1728) : ToolTiff(sample.name, sample.tiffcp);
        ASSERT_FALSE(whole.empty()) << sample.name;
        // The step whole.size() / 23 + 1 gives about 23 cut points starting at 0. For example, a
        // 4600-byte file gets step 201 and cuts 0, 201, …, 4422. Cut 0 is an empty file.
        for (size_t cut = 0; cut < whole.size(); cut += whole.size() / 23 + 1) {
            const int32_t result = OpenAndRead(std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
            // The result must be non-zero: either a handle or a negative code.
            EXPECT_NE(result, 0) << sample.name << " cut at " << cut;
        }
    }
}

TEST_F(HostileFiles, CorruptedBytesOpenOrFail)
{
    // A fixed-seed linear congruential step makes every run flip the same bytes. The seed carries
    // over from sample to sample.
    uint32_t seed = 7;
    for (const Sample& sample : SAMPLES) {
        const std::vector<uint8_t> whole = sample.tiffcp.empty() ? ToolPcx(1001) : ToolTiff(sample.name, sample.tiffcp);
        ASSERT_FALSE(whole.empty()) << sample.name;
        for (int variant = 0; variant < 24; ++variant) {
            std::vector<uint8_t> bytes = whole;
            // Each variant flips between 1 and 6 bytes (1 + variant % 6).
            for (int hit = 0; hit < 1 + variant % 6; ++hit) {
                seed = seed * 1664525u + 1013904223u;
                // Early variants hit the header, later ones anywhere.
                const size_t span = variant < 8 ? std::min<size_t>(bytes.size(), 200) : bytes.size();
                // The byte index comes from the seed's upper bits. OR-ing 1 into the mask makes it
                // non-zero, so each hit always changes its byte.
                bytes[(seed >> 8) % span] ^= uint8_t(seed >> 24 | 1);
            }
            OpenAndRead(bytes);
        }
    }
}

struct Lie
{
    const char* what;
    uint16_t tag;
    uint32_t value;
};

TEST_F(HostileFiles, LyingTiffFieldsOpenOrFail)
{
    const Lie lies[] = {
        {"strip offset past the end", 273, 0x7FFFFFF0}, {"strip count past the end", 279, 0x7FFFFFF0},
        {"height of 2^31 - 1", 257, 0x7FFFFFFF},       {"width of 65535", 256, 65535},
        {"width of 2^31 - 1", 256, 0x7FFFFFFF},        {"8 bits per sample", 258, 8},
        {"65535 planes", 277, 65535},                  {"rows per strip 0", 278, 0},
    };
    const std::vector<uint8_t> tiff = ToolTiff("lying", {"-c", "g3", "-r", "100000"});
    ASSERT_FALSE(tiff.empty());
    for (const Lie& lie : lies) {
        std::vector<uint8_t> bytes = tiff;
        // A result of 0 means the tag was not found. Otherwise the four bytes at that offset are
        // overwritten with the lie, low byte first.
        const size_t field = TiffFirstFieldAt(bytes, lie.tag);
        ASSERT_NE(field, 0u) << lie.what;
        for (int i = 0; i < 4; ++i) {
            bytes[field + size_t(i)] = uint8_t(lie.value >> (8 * i));
        }
        OpenAndRead(bytes);
    }
}

// Coded data that is nothing but fill, or nothing but invalid codes, ends in white rows.
TEST_F(HostileFiles, EndlessFillOrBadCodesGiveWhiteRows)
{
    for (const char* compression : {"g3", "g3:2d"}) {
        const std::vector<uint8_t> tiff = ToolTiff("endless", {"-c", compression, "-r", "100000"});
        ASSERT_FALSE(tiff.empty());
        // The coded data runs from the strip offset for the strip byte-count length. There is only
        // one strip here because of "-r 100000".
        const size_t dataStart = TiffGet32(tiff, TiffFirstFieldAt(tiff, 273));
        const size_t dataEnd = dataStart + TiffGet32(tiff, TiffFirstFieldAt(tiff, 279));
        ASSERT_LE(dataEnd, tiff.size());
        for (uint8_t filler : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x80)}) {
            std::vector<uint8_t> bytes = tiff;
            // The coded data is overwritten with 0x00, then 0xFF, then 0x80, while the header and
            // directory stay intact.
            std::fill(bytes.begin() + long(dataStart), bytes.begin() + long(dataEnd), filler);
            BitImage rows;
            ASSERT_GT(OpenAndRead(bytes, &rows), 0) << compression << " filled with " << int(filler);
            // The image must open, and every decoded byte must be 0.
            EXPECT_EQ(std::count(rows.bits.begin(), rows.bits.end(), 0), long(rows.bits.size()));
        }
    }
}

// A PCX whose lines are shorter than its width needs is broken: it is refused rather than
// shown with rows that no line covers.
TEST_F(HostileFiles, PcxLinesShorterThanTheRowAreRefused)
{
    std::vector<uint8_t> pcx = ToolPcx(100);
    ASSERT_FALSE(pcx.empty());
    EXPECT_GT(OpenAndRead(pcx), 0);
    // Bytes 66 and 67 of a PCX header hold the little-endian bytes-per-line value. Setting it to 1
    // falls short of the 13 bytes that 100 one-bit pixels need (100 / 8 rounded up).
    pcx[66] = 1; // one byte per line for 100 pixels
    pcx[67] = 0;
    EXPECT_EQ(OpenAndRead(pcx), LIB_ERR_PAGE);
}

} // namespace
