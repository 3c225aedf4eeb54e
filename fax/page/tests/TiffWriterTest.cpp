/*
 * Checks CTiffWriter::WritePage, which writes one fax page into a little-endian TIFF file. With
 * the last argument 0 it creates a file; with 1 it appends a directory behind the last strip and
 * links the previous directory to it. Exact offsets are read back through the TiffFields helpers,
 * and libtiff reads the result. The failure tests expect WritePage to return 0 and Error() to hold
 * the errno: appending to a missing file or a broken chain, an uncreatable path, a symbolic link
 * in the file's place, and a file size limit. The third argument picks the vertical resolution,
 * 100 for '0' and 200 for '1'.
 */
#include "TiffWriter.h"

#include "TempFolder.h"
#include "TiffFields.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Gives the whole file, or nothing when it cannot be opened, since a failed stream ends the
// iterator at once.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value field of the entry with `tag` in the directory at `directory`; 0 when absent.
uint32_t EntryValue(const Bytes& file, size_t directory, uint16_t tag)
{
    const size_t field = TiffFieldAt(file, directory, tag);
    return field != 0 ? TiffGet32(file, field) : 0;
}

// Each test gets a fresh temporary folder. The two pages have different sizes and fill bytes, so
// each strip can be recognized in the file.
class TiffWriterTest : public testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.Path() + "/fax.tif";
    Bytes page1 = Bytes(1000, 0xA5);
    Bytes page2 = Bytes(2000, 0x5A);
};

TEST_F(TiffWriterTest, FirstPageHasTheFixedLayout)
{
    CTiffWriter writer;
    ASSERT_EQ(writer.WritePage(path, page1.data(), '0', 1100, 1000, 0), 1);
    const Bytes file = ReadFile(path);
    // 1502 is the 502 bytes of header, directory and tag values plus the 1000-byte strip.
    ASSERT_EQ(file.size(), 1502u);
    // "II" and 42 mark a little-endian TIFF, and the 32-bit 8 places the first directory right
    // after this header.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}));
    EXPECT_EQ(TiffGet16(file, 8), 23u);
    // The link follows the 2-byte entry count and 23 entries of 12 bytes, at 8 + 2 + 276 = 286.
    EXPECT_EQ(TiffGet32(file, 8 + 2 + 12 * 23), 0u); // no next directory
    EXPECT_EQ(EntryValue(file, 8, 282), 374u);  // XResolution
    EXPECT_EQ(EntryValue(file, 8, 283), 382u);  // YResolution
    EXPECT_EQ(EntryValue(file, 8, 286), 390u);  // XPosition
    EXPECT_EQ(EntryValue(file, 8, 287), 398u);  // YPosition
    EXPECT_EQ(EntryValue(file, 8, 273), 502u);  // StripOffsets
    EXPECT_EQ(EntryValue(file, 8, 279), 1000u); // StripByteCounts
    EXPECT_EQ(EntryValue(file, 8, 257), 1100u); // ImageLength
    EXPECT_EQ(EntryValue(file, 8, 278), 1100u); // RowsPerStrip
    // The numerator of the YResolution rational at 382 holds 100 for resolution '0'.
    EXPECT_EQ(TiffGet32(file, 382), 100u);
    EXPECT_EQ(Bytes(file.begin() + 502, file.end()), page1);
    // TIFF readers expect directory entries sorted by tag, so each tag must exceed the one before
    // it.
    uint32_t previousTag = 0;
    for (uint32_t k = 0; k < 23; ++k) {
        const uint32_t tag = TiffGet16(file, 10 + 12 * k);
        EXPECT_GT(tag, previousTag) << "entries out of tag order at " << k;
        previousTag = tag;
    }
}

TEST_F(TiffWriterTest, AppendedPageIsChainedBehindTheLastStrip)
{
    CTiffWriter writer;
    ASSERT_EQ(writer.WritePage(path, page1.data(), '1', 1100, 1000, 0), 1);
    ASSERT_EQ(writer.WritePage(path, page2.data(), '1', 2200, 2000, 1), 1);
    const Bytes file = ReadFile(path);
    // The second directory starts at 1502, right behind the first strip, and its own strip starts
    // at 1996. An appended directory block is therefore 494 bytes, 8 fewer than the first page's
    // 502, because it has no header.
    ASSERT_EQ(file.size(), 1996u + 2000u);
    EXPECT_EQ(TiffGet32(file, 8 + 2 + 12 * 23), 1502u); // the first directory's link
    EXPECT_EQ(TiffGet16(file, 1502), 23u);
    EXPECT_EQ(EntryValue(file, 1502, 273), 1996u);
    EXPECT_EQ(TiffGet32(file, 1502 + 2 + 12 * 23), 0u);
    // 374 is YResolution's offset from its directory (382 - 8 on the first page), so the same
    // layout is repeated for each directory.
    EXPECT_EQ(TiffGet32(file, 1502 + 374), 200u); // fine YResolution of the second page
    EXPECT_EQ(Bytes(file.begin() + 1996, file.end()), page2);
    EXPECT_EQ(Bytes(file.begin() + 502, file.begin() + 1502), page1);
}

TEST_F(TiffWriterTest, LibtiffReadsEveryPageWithItsTags)
{
    CTiffWriter writer;
    ASSERT_EQ(writer.WritePage(path, page1.data(), '1', 1100, 1000, 0), 1);
    ASSERT_EQ(writer.WritePage(path, page2.data(), '0', 2200, 2000, 1), 1);
    // Keeps libtiff's warnings out of the test output.
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(tiff), 2);
    const struct {
        uint32_t length;
        float yResolution;
    } expected[] = {{1100, 200}, {2200, 100}};
    // Each page must read back as 1728 pixels wide, CCITT Group 3 with LSB-first fill, and with
    // its own length and resolution.
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(TIFFSetDirectory(tiff, page));
        uint32_t width = 0, length = 0;
        uint16_t compression = 0, fillOrder = 0;
        float yResolution = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
        TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tiff, TIFFTAG_FILLORDER, &fillOrder);
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yResolution);
        EXPECT_EQ(width, 1728u);
        EXPECT_EQ(length, expected[page].length);
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX3);
        EXPECT_EQ(fillOrder, FILLORDER_LSB2MSB);
        EXPECT_EQ(yResolution, expected[page].yResolution);
    }
    TIFFClose(tiff);
}

TEST_F(TiffWriterTest, AppendToAMissingFileIsRefusedInsteadOfStartingAnew)
{
    CTiffWriter writer;
    // Appending needs an existing chain; the call fails and no file is left behind.
    EXPECT_EQ(writer.WritePage(path, page2.data(), '0', 2200, 2000, 1), 0);
    EXPECT_TRUE(ReadFile(path).empty());
}

TEST_F(TiffWriterTest, AppendToADamagedChainKeepsTheFileUntouched)
{
    CTiffWriter writer;
    ASSERT_EQ(writer.WritePage(path, page1.data(), '0', 1100, 1000, 0), 1);
    Bytes damaged = ReadFile(path);
    // Overwriting the low byte of the first directory's link sends it far past the end of the
    // file; the writer must notice this before writing anything.
    damaged[8 + 2 + 12 * 23] = 0xFF; // the link points far beyond the end
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()), damaged.size());
    EXPECT_EQ(writer.WritePage(path, page2.data(), '0', 2200, 2000, 1), 0);
    EXPECT_EQ(ReadFile(path), damaged);
}

TEST_F(TiffWriterTest, UncreatableFileGivesZeroAndItsReason)
{
    CTiffWriter writer;
    EXPECT_EQ(writer.WritePage(folder.Path() + "/missing/fax.tif", page1.data(), '0', 1, 1000, 0), 0);
    EXPECT_EQ(writer.Error(), ENOENT);
}

// A fax is private: a new file is its owner's alone under any umask, and a symbolic link in the
// file's place is never written through, whether it leads to a file or nowhere.
TEST_F(TiffWriterTest, FileIsPrivateAndNeverWrittenThroughALink)
{
    // Under umask 022 a new file would usually be 0644, so 0600 shows the writer takes access away
    // from group and others itself.
    const mode_t savedMask = umask(022);
    CTiffWriter writer;
    ASSERT_EQ(writer.WritePage(path, page1.data(), '0', 1100, 1000, 0), 1);
    umask(savedMask);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    TempFolder elsewhere;
    const std::string target = elsewhere.File("notes.txt");
    // Both with a target to protect and with a dangling link, and in both append modes, the write
    // must fail with ELOOP without creating or changing the target.
    for (const bool targetExists : {true, false}) {
        std::filesystem::remove(path);
        std::filesystem::remove(target);
        if (targetExists)
            WriteBytes(target, "the user's own text");
        std::filesystem::create_symlink(target, path);
        for (const int append : {0, 1}) {
            EXPECT_EQ(writer.WritePage(path, page1.data(), '0', 1100, 1000, append), 0);
            EXPECT_EQ(writer.Error(), ELOOP);
        }
        EXPECT_EQ(std::filesystem::exists(target), targetExists);
        EXPECT_EQ(ReadBytes(target), targetExists ? "the user's own text" : "");
    }
}

// A file size limit makes the page's write fail the way a full disk would.
TEST_F(TiffWriterTest, PageThatCannotBeWrittenGivesZeroAndItsReason)
{
    // A 1200-byte limit falls below the 1502 bytes of the page file. Ignoring SIGXFSZ turns the
    // oversized write into EFBIG instead of ending the process, and both the limit and the handler
    // are restored before the checks.
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 1200;
    setrlimit(RLIMIT_FSIZE, &limited);
    CTiffWriter writer;
    const int result = writer.WritePage(path, page1.data(), '0', 1100, 1000, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(writer.Error(), EFBIG);
}

} // namespace
