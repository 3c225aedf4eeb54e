// Identification of files by their first bytes, by path and by descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

namespace {

// Turns each int into a byte (keeping its low 8 bits) and pads with zeros up to `size`. A `size`
// smaller than the list never shortens it.
std::vector<uint8_t> Bytes(std::initializer_list<int> values, size_t size = 0)
{
    std::vector<uint8_t> bytes(values.begin(), values.end());
    if (bytes.size() < size)
        bytes.resize(size, 0);
    return bytes;
}

// A TIFF header with the given byte-order mark ('I' little-, 'M' big-endian), its first
// directory at offset 8 holding `entries` entries whose tags are 300 except for `tag` at the
// last entry (0: none). `numbersAs` is the order its numbers are written in.
std::vector<uint8_t> TiffWithDirectory(char order, int entries, int tag, char numbersAs = 0)
{
    // When numbersAs is given it decides the byte order. Passing 'M' with 'I' therefore gives a
    // big-endian mark over little-endian numbers.
    const bool big = (numbersAs ? numbersAs : order) == 'M';
    std::vector<uint8_t> bytes = {uint8_t(order), uint8_t(order)};
    // Writes the low `size` bytes of value, most significant first when big.
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(uint8_t(value >> (8 * (big ? size - 1 - i : i))));
    };
    // The TIFF marker 42 is followed by the offset 8 of the first directory, which starts right
    // after this 8-byte header.
    put(42, 2);
    put(8, 4);
    put(uint32_t(entries), 2);
    for (int i = 0; i < entries; ++i) {
        // Each entry takes 12 bytes: tag, type 3, count 1, a 2-byte value of 1 and 2 bytes of
        // padding. With 3 entries the file is 8 + 2 + 36 + 4 = 50 bytes.
        put((i == entries - 1 && tag) ? uint32_t(tag) : 300, 2);
        put(3, 2);
        put(1, 4);
        put(1, 2);
        put(0, 2);
    }
    // A next-directory offset of 0 ends the directory chain.
    put(0, 4);
    return bytes;
}

// 32 bytes starting "LinS" whose 16 little-endian words combine to `sum` by exclusive or.
std::vector<uint8_t> LinsHeader(uint16_t sum)
{
    // Starts from the XOR of words 0 to 14 (bytes 0 to 29) and XORs in sum, then stores the result
    // as word 15. The XOR of all 16 words then equals sum; with sum 0, word 15 equals the XOR of
    // the other 15.
    std::vector<uint8_t> bytes = {'L', 'i', 'n', 'S', 0x11, 0x22};
    bytes.resize(32, 0);
    uint16_t combined = 0;
    for (int i = 0; i < 30; i += 2)
        combined ^= uint16_t(bytes[i] | bytes[i + 1] << 8);
    combined ^= sum;
    bytes[30] = uint8_t(combined);
    bytes[31] = uint8_t(combined >> 8);
    return bytes;
}

std::vector<uint8_t> Truncated(std::vector<uint8_t> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

struct IdentifyCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t type;
};

std::vector<IdentifyCase> IdentifyCases()
{
    // Worked edge cases. "tiff_directory_beyond_file" points its directory at offset 256 inside a
    // 16-byte file. "tiff_directory_truncated" cuts a 4-entry, 62-byte file to 40 bytes, so the
    // directory ends early. The 40- and 41-entry pairs mark where the entry count stops being
    // accepted.
    return {
        {"pcx_rle_1bit", Bytes({10, 5, 1, 1}, 128), FT_PCX},
        {"pcx_8bit_is_unknown", Bytes({10, 5, 1, 8}, 128), FT_UNKNOWN},
        {"pcx_unencoded_is_unknown", Bytes({10, 5, 0, 1}, 128), FT_UNKNOWN},
        {"dcx_identifier", Bytes({0xB1, 0x68, 0xDE, 0x3A, 8, 0, 0, 0}, 16), FT_DCX},
        {"dcx_wrong_identifier", Bytes({0xB1, 0x68, 0xDE, 0x3B}, 16), FT_UNKNOWN},
        {"tiff_40_entries_with_strip_offsets", TiffWithDirectory('I', 40, 273), FT_TIFF},
        {"tiff_41_entries", TiffWithDirectory('I', 41, 273), FT_UNKNOWN},
        {"tiff_compression_tag", TiffWithDirectory('I', 3, 259), FT_TIFF},
        {"tiff_without_picture_tags", TiffWithDirectory('I', 5, 0), FT_UNKNOWN},
        {"tiff_mm_big_endian", TiffWithDirectory('M', 2, 273), FT_TIFF},
        {"tiff_mm_with_little_endian_numbers", TiffWithDirectory('M', 2, 273, 'I'), FT_UNKNOWN},
        {"tiff_mm_41_entries", TiffWithDirectory('M', 41, 273), FT_UNKNOWN},
        {"tiff_mixed_order_mark", Bytes({'I', 'M', 42, 0, 8}, 16), FT_UNKNOWN},
        {"tiff_directory_beyond_file", Bytes({'I', 'I', 42, 0, 0, 1, 0, 0}, 16), FT_UNKNOWN},
        {"tiff_directory_truncated", Truncated(TiffWithDirectory('I', 4, 273), 40), FT_UNKNOWN},
        {"lins_sum_zero", LinsHeader(0), FT_LINS},
        {"lins_sum_not_zero", LinsHeader(0x0100), FT_UNKNOWN},
        {"lins_shorter_than_32_bytes", Bytes({'L', 'i', 'n', 'S'}), FT_UNKNOWN},
        {"riff_wave", Bytes({'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E'}, 44), FT_WAVE},
        {"riff_avi_is_unknown", Bytes({'R', 'I', 'F', 'F', 36, 0, 0, 0, 'A', 'V', 'I', ' '}, 44), FT_UNKNOWN},
        {"riff_cut_short", Bytes({'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A'}), FT_UNKNOWN},
        {"empty_file", {}, FT_UNKNOWN},
        {"text_file", Bytes({'h', 'e', 'l', 'l', 'o'}, 64), FT_UNKNOWN},
    };
}

TEST(FileIdentify, EachHeaderVariantGetsItsType)
{
    // Each case gets its own temporary file, named after the case.
    for (const IdentifyCase& c : IdentifyCases()) {
        std::string path = TempPath(c.name);
        WriteFile(path, c.bytes);
        EXPECT_EQ(LIBResolveFileType(PathRef(path)), c.type) << c.name;
    }
}

TEST(FileIdentify, DescriptorIsReadFromStartAndLeftOpen)
{
    std::string path = TempPath("by-descriptor.tif");
    WriteFile(path, TiffWithDirectory('I', 3, 273));
    int descriptor = ::open(path.c_str(), O_RDONLY);
    ASSERT_GT(descriptor, 0);
    ::lseek(descriptor, 20, SEEK_SET);
    EXPECT_EQ(LIBResolveFileType(FileRef(descriptor)), FT_TIFF);
    // lseek on a closed descriptor returns -1, so a success here shows the call left the
    // descriptor open.
    EXPECT_NE(::lseek(descriptor, 0, SEEK_CUR), -1) << "the caller's descriptor was closed";
    EXPECT_EQ(::close(descriptor), 0);
}

TEST(FileIdentify, UnopenablePathGivesOpenError)
{
    std::string missing = TempPath("missing.tif");
    EXPECT_EQ(LIBResolveFileType(PathRef(missing)), LIB_ERR_OPEN);
    // Both a missing file and a path under a missing folder must give the open error.
    EXPECT_EQ(LIBResolveFileType(PathRef(TempFolder() + "/no-folder/x.pcx")), LIB_ERR_OPEN);
}

// A FIFO, a folder or a device is no picture file: refused at once, never waited on.
TEST(FileIdentify, WhatIsNotARegularFileGivesOpenError)
{
    const std::string fifo = TempPath("fifo.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The check runs on another thread so that an open blocking on the FIFO cannot hang the test.
    // The wait is limited to 10 seconds.
    auto identified = std::async(std::launch::async, [&fifo] { return LIBResolveFileType(PathRef(fifo)); });
    if (identified.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)); // release the waiting open
        ADD_FAILURE() << "identifying a FIFO waited for a writer";
    }
    // get() waits for the result in either case, so a late answer is still checked.
    EXPECT_EQ(identified.get(), LIB_ERR_OPEN);
    for (const std::string& path : {TempFolder(), std::string("/dev/null")})
        EXPECT_EQ(LIBResolveFileType(PathRef(path)), LIB_ERR_OPEN) << path;
}

TEST(FileIdentify, FilesWrittenByIndependentToolsAreRecognised)
{
    if (!HaveProgram("pnmtotiff") || !HaveProgram("tiffcp"))
        GTEST_SKIP() << "netpbm or libtiff-tools missing";
    std::string pbm = TempPath("tool-page.pbm");
    WritePbm(pbm, MakeTestPage(200, 40, 1));
    std::string plain = TempPath("tool-plain.tif");
    ASSERT_EQ(RunProgram({"pnmtotiff", pbm}, plain), 0);
    std::string g3 = TempPath("tool-g3.tif");
    ASSERT_EQ(RunProgram({"tiffcp", "-c", "g3:2d", plain, g3}), 0);
    std::string bigEndian = TempPath("tool-mm.tif");
    // tiffcp -B rewrites the same page big-endian, covering the 'M' byte order with a file from an
    // outside tool.
    ASSERT_EQ(RunProgram({"tiffcp", "-B", plain, bigEndian}), 0);
    EXPECT_EQ(LIBResolveFileType(PathRef(plain)), FT_TIFF);
    EXPECT_EQ(LIBResolveFileType(PathRef(g3)), FT_TIFF);
    EXPECT_EQ(LIBResolveFileType(PathRef(bigEndian)), FT_TIFF);
    // ppmtopcx is optional here; without it only the TIFF files are checked.
    if (HaveProgram("ppmtopcx")) {
        std::string pcx = TempPath("tool.pcx");
        ASSERT_EQ(RunProgram({"ppmtopcx", pbm}, pcx), 0);
        EXPECT_EQ(LIBResolveFileType(PathRef(pcx)), FT_PCX);
    }
}

TEST(FileLength, ReportsBytesOrZero)
{
    std::string path = TempPath("length.bin");
    WriteFile(path, std::vector<uint8_t>(1234, 7));
    EXPECT_EQ(LIBGetFileLength(path.c_str()), 1234);
    // An empty path, a null path, an absent file and a folder all give 0, the same value a
    // zero-length file would give.
    EXPECT_EQ(LIBGetFileLength(""), 0);
    EXPECT_EQ(LIBGetFileLength(nullptr), 0);
    EXPECT_EQ(LIBGetFileLength(TempPath("absent.bin").c_str()), 0);
    EXPECT_EQ(LIBGetFileLength(TempFolder().c_str()), 0) << "a folder has no length";
}

}
