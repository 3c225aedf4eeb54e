// The sample pages and their manifest: real T.4 as an independent decoder reads it, and
// holding the bytes that the page transfer must escape or pass untouched.
#include "ModemDialogue.h"
#include "ModemEmulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {
const std::string kSamples = MODEM_SAMPLES_DIR;
const char* const kPages[] = { "page1", "page2", "page3-fine" };

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    return ReadPageFile(path.string());
}

// mkdtemp replaces the X's in `pattern` and returns it. Converting the result to a path copies the
// name before the array goes out of scope.
std::filesystem::path TemporaryFolder()
{
    char pattern[] = "/tmp/modem-samples-XXXXXX";
    return mkdtemp(pattern);
}
} // namespace

TEST(SamplePages, HoldTheBytesThatThePageTransferMustNotAlter)
{
    for (const char* page : kPages) {
        const std::vector<uint8_t> data = ReadAll(kSamples + "/" + page + ".g3");
        ASSERT_FALSE(data.empty()) << page;
        // Each page must be under 8 KB and hold ETX, DLE, DC1, DC3, CR and LF somewhere in its
        // data. That way every page transfer meets both the byte that must be escaped and bytes
        // that must pass unaltered.
        EXPECT_LT(data.size(), 8192u) << page;
        for (uint8_t byte : { 0x03, 0x10, 0x11, 0x13, 0x0D, 0x0A })
            EXPECT_NE(std::find(data.begin(), data.end(), byte), data.end()) << page << " lacks " << int(byte);
    }
}

TEST(SamplePages, DecodeWithAnIndependentDecoderToTheirImagesLeastSignificantBitFirst)
{
    const std::filesystem::path folder = TemporaryFolder();
    for (const char* page : kPages) {
        const std::filesystem::path decoded = folder / (std::string(page) + ".pbm");
        // With -reversebits, g3topbm reads the bits least significant first. The file names are
        // quoted for the shell and its messages are discarded, so only its exit status and output
        // count.
        const std::string command = "g3topbm -reversebits '" + kSamples + "/" + page + ".g3' > '" + decoded.string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The decoded image must match the reference PBM byte for byte.
        EXPECT_EQ(ReadAll(decoded), ReadAll(kSamples + "/" + page + ".pbm")) << page;
    }
    std::filesystem::remove_all(folder);
}

TEST(SamplePages, StartWithAnEolAndCountOneCodedLinePerImageRow)
{
    const struct {
        const char* page;
        int rows;
    } pages[] = { { "page1", 62 }, { "page2", 62 }, { "page3-fine", 88 } };
    for (const auto& expected : pages) {
        const std::vector<uint8_t> data = ReadAll(kSamples + "/" + expected.page + ".g3");
        ASSERT_GE(data.size(), 2u);
        EXPECT_EQ(data[0], 0x00) << expected.page; // eleven 0 bits, then the 1 bit (bit 3)
        EXPECT_EQ(data[1] & 0x0F, 0x08) << expected.page;
        // The count of coded lines must equal the image rows: 62 for each standard page and 88 for
        // the fine one, the 88 that the emulator reports in +FPTS.
        EXPECT_EQ(CountCodedLines(data), expected.rows) << expected.page;
    }
}

TEST(CallManifest, DescribesTheSampleCalls)
{
    std::vector<EmulatedCall> calls;
    std::string error;
    ASSERT_TRUE(LoadCallManifest(kSamples + "/calls.txt", calls, error)) << error;
    ASSERT_EQ(calls.size(), 3u);
    const struct {
        std::string stationId;
        int duration;
        size_t pages;
        bool fine;
    } expected[] = { { "+1 555 0100", 45, 2, false }, { "+44 20 7946 0000", 12, 0, false }, { "Halvane Office Fax01", 30, 1, true } };
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].stationId, expected[i].stationId);
        EXPECT_EQ(calls[i].duration, expected[i].duration);
        ASSERT_EQ(calls[i].pages.size(), expected[i].pages);
        for (const EmulatedPage& page : calls[i].pages)
            EXPECT_EQ(page.fine, expected[i].fine);
    }
    // The second page of the first call must carry exactly the bytes of page2.g3.
    EXPECT_EQ(calls[0].pages[1].data, ReadAll(kSamples + "/page2.g3"));
}

TEST(CallManifest, RejectsBadLinesAndMissingPagesNamingTheLine)
{
    const std::filesystem::path folder = TemporaryFolder();
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        { "# comment\n\n45 0\n", "calls.txt:3:" },
        { "45 0 \"id\" missing.g3\n", "missing.g3" },
        { "x 0 \"id\"\n", "calls.txt:1:" },
    };
    for (const auto& test : cases) {
        // Each case overwrites the same manifest file. The temporary stream is flushed and closed
        // at the end of the statement, before the manifest is loaded.
        std::ofstream(folder / "calls.txt") << test.text;
        std::vector<EmulatedCall> calls;
        std::string error;
        EXPECT_FALSE(LoadCallManifest((folder / "calls.txt").string(), calls, error)) << test.text;
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
    }
    std::vector<EmulatedCall> calls;
    std::string error;
    // A manifest that does not exist also fails.
    EXPECT_FALSE(LoadCallManifest((folder / "absent.txt").string(), calls, error));
    std::filesystem::remove_all(folder);
}
