// LIBSaveImage: every coding of fax pages and odd widths read back bit-exactly by libtiff,
// netpbm and ImageMagick and by LIBOpenImage; the directory template and the exact coded
// bytes; appending to TIFF and DCX files; refusals; and failed saves on a full disk.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "BuiltFiles.h"
#include "RenderTestSupport.h"
#include "TestSupport.h"
#include "lumetra.h"

using namespace lumetra_test;

// The calls that make a saved file durable and put it in place are recorded in order while a
// test points durabilityCalls at a list: "sync <path of the descriptor>" and "rename <from>
// <to>". The library's objects are linked into this program, so the definitions below stand
// in front of the C library's, to which they pass every call on.
namespace {

std::vector<std::string>* durabilityCalls = nullptr;

void RecordSync(int descriptor)
{
    if (durabilityCalls) {
        std::error_code error;
        durabilityCalls->push_back(
            "sync " + std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error).string());
    }
}

template <typename Function>
Function* NextDefinition(const char* name)
{
    return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}

extern "C" int fsync(int descriptor)
{
    RecordSync(descriptor);
    static auto* const next = NextDefinition<int(int)>("fsync");
    return next(descriptor);
}

extern "C" int fdatasync(int descriptor)
{
    RecordSync(descriptor);
    static auto* const next = NextDefinition<int(int)>("fdatasync");
    return next(descriptor);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (durabilityCalls)
        durabilityCalls->push_back(std::string("rename ") + from + " " + to);
    static auto* const next = NextDefinition<int(const char*, const char*)>("rename");
    return next(from, to);
}

namespace {

constexpr uint32_t DATA_OFFSET = 8 + 494; // image data of the first page of a new TIFF

struct PageSize
{
    int32_t width;
    int32_t height;
    int32_t yDpi;
};

// Fax pages at standard and fine resolution, odd widths, and a row wider than 4096 pixels.
const PageSize PAGE_SIZES[] = {{1728, 1100, 98}, {1728, 2200, 196}, {13, 40, 98},
                               {1001, 150, 196}, {2047, 90, 98},    {5000, 30, 196}};

struct Coding
{
    const char* name;
    int32_t fileType;
    int32_t compression;
    int32_t yDpi; // 0: the page's
};

const Coding CODINGS[] = {
    {"TiffUncompressed", FT_TIFF, CMP_NONE, 0},
    {"TiffModifiedHuffman", FT_TIFF, CMP_MH, 0},
    {"TiffT4OneDimensional", FT_TIFF, CMP_T4_1D, 0},
    {"TiffT4TwoDimensionalStandard", FT_TIFF, CMP_T4_2D, 100},
    {"TiffT4TwoDimensionalFine", FT_TIFF, CMP_T4_2D, 200},
    {"TiffT6", FT_TIFF, CMP_T6, 0},
    {"TiffPackBits", FT_TIFF, CMP_PACKBITS, 0},
    {"Pcx", FT_PCX, CMP_PCX, 0},
    {"Dcx", FT_DCX, CMP_DCX, 0},
};

PictureMetric TargetOf(int32_t handle, int32_t fileType, int32_t compression, int32_t yDpi)
{
    PictureMetric target = {};
    LIBGetImageMetric(handle, &target);
    target.fileType = fileType;
    target.compression = compression;
    target.xDpi = 204;
    target.yDpi = yDpi;
    target.boundsLeft = target.boundsTop = target.boundsRight = target.boundsBottom = 0;
    return target;
}

int32_t Save(int32_t handle, const std::string& path, int32_t fileType, int32_t compression, int32_t yDpi = 196,
             int32_t append = 0)
{
    PictureMetric target = TargetOf(handle, fileType, compression, yDpi);
    return LIBSaveImage(1, handle, path.c_str(), &target, nullptr, 0, append);
}

// A PBM (P4) or PPM (P6) file as a bilevel image, 1 for black.
BitImage ReadPnm(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    size_t at = 0;
    auto number = [&]() {
        while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') {
                    ++at;
                }
            } else {
                ++at;
            }
        }
        int32_t value = 0;
        while (at < bytes.size() && std::isdigit(bytes[at])) {
            value = value * 10 + (bytes[at++] - '0');
        }
        return value;
    };
    BitImage image;
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '6')) {
        return image;
    }
    const bool pixmap = bytes[1] == '6';
    at = 2;
    image.width = number();
    image.height = number();
    const int32_t maxValue = pixmap ? number() : 1;
    ++at;
    image.bits.assign(size_t(image.RowBytes()) * size_t(image.height), 0);
    if (!pixmap) {
        if (bytes.size() - at < image.bits.size()) {
            return {};
        }
        std::memcpy(image.bits.data(), bytes.data() + at, image.bits.size());
        return image;
    }
    if (bytes.size() - at < size_t(image.width) * size_t(image.height) * 3) {
        return {};
    }
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            SetPixel(image.bits.data() + size_t(y) * size_t(image.RowBytes()), x, bytes[at] < maxValue / 2);
            at += 3;
        }
    }
    return image;
}

BitImage Inverted(BitImage image)
{
    for (int32_t y = 0; y < image.height; ++y) {
        uint8_t* row = image.bits.data() + size_t(y) * size_t(image.RowBytes());
        for (int32_t x = 0; x < image.width; ++x) {
            SetPixel(row, x, !Pixel(row, x));
        }
    }
    return image;
}

// Runs a converter whose standard output is a PNM file and reads that file.
BitImage Convert(const std::vector<std::string>& arguments, const std::string& output)
{
    if (RunProgram(arguments, output) != 0) {
        return {};
    }
    return ReadPnm(output);
}

void ExpectSamePixels(const BitImage& actual, const BitImage& expected, const std::string& what)
{
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    const size_t wholeBytes = size_t(expected.width / 8);
    for (int32_t y = 0; y < expected.height; ++y) {
        if (std::memcmp(actual.Row(y), expected.Row(y), wholeBytes) == 0) {
            for (int32_t x = int32_t(wholeBytes) * 8; x < expected.width; ++x) {
                ASSERT_EQ(Pixel(actual.Row(y), x), Pixel(expected.Row(y), x)) << what << " at " << x << "," << y;
            }
            continue;
        }
        for (int32_t x = 0; x < expected.width; ++x) {
            ASSERT_EQ(Pixel(actual.Row(y), x), Pixel(expected.Row(y), x)) << what << " at " << x << "," << y;
        }
    }
}

// Opens a page of a saved file with the library and compares it with the source.
void ExpectOpensTo(const std::string& path, int32_t page, const BitImage& expected)
{
    const int32_t handle = LIBOpenImage(PathRef(path), page, 0, nullptr, 0);
    ASSERT_GT(handle, 0) << path << " page " << page;
    ExpectSamePixels(ReadImageRows(handle), expected, path + " opened again");
    LIBCloseImage(handle);
}

uint32_t Le32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

uint16_t Le16At(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// The directory offsets of a little-endian TIFF, in chain order.
std::vector<uint32_t> DirectoryChain(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> chain;
    for (uint32_t at = Le32At(bytes, 4); at != 0 && chain.size() < 100; at = Le32At(bytes, at + 2 + 12 * Le16At(bytes, at))) {
        chain.push_back(at);
    }
    return chain;
}

class SaveImage : public CacheTest
{
protected:
    SaveImage() : CacheTest(256) {}
    void SetUp() override
    {
        CacheTest::SetUp();
        // ImageMagick's worker threads only wait for each other on a busy machine.
        ::setenv("MAGICK_THREAD_LIMIT", "1", 1);
    }

    static bool HaveTools()
    {
        return HaveProgram("tiffinfo") && HaveProgram("tifftopnm") && HaveProgram("pcxtoppm") && HaveProgram("convert");
    }
};

class SaveEveryCoding : public SaveImage, public testing::WithParamInterface<Coding>
{
};

TEST_P(SaveEveryCoding, IndependentReadersAndTheLibraryReadTheSourcePixels)
{
    if (!HaveTools()) {
        GTEST_SKIP() << "libtiff-tools, netpbm or ImageMagick missing";
    }
    const Coding& c = GetParam();
    std::vector<BitImage> pages;
    std::vector<std::string> paths;
    for (const PageSize& size : PAGE_SIZES) {
        const BitImage& page = pages.emplace_back(MakeTestPage(size.width, size.height, uint32_t(size.width * 3 + size.height)));
        const int32_t handle = ImageOf(page);
        ASSERT_GT(handle, 0);
        const std::string name = std::string(c.name) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height);
        const std::string& path =
            paths.emplace_back(TempPath(name + (c.fileType == FT_TIFF ? ".tif" : c.fileType == FT_PCX ? ".pcx" : ".dcx")));
        ASSERT_EQ(Save(handle, path, c.fileType, c.compression, c.yDpi ? c.yDpi : size.yDpi), 0) << name;
        LIBCloseImage(handle);

        const std::string pnm = TempPath(name + ".pnm");
        if (c.fileType == FT_TIFF) {
            ASSERT_EQ(RunProgram({"tiffinfo", path}, TempPath(name + ".info")), 0) << name;
            ExpectSamePixels(Convert({"tifftopnm", "-quiet", path}, pnm), page, name + " through tifftopnm");
        } else {
            std::string pcx = path;
            if (c.fileType == FT_DCX) {
                // pcxtoppm reads the page that the DCX table points at, cut out as a PCX file.
                const std::vector<uint8_t> bytes = ReadFile(path);
                ASSERT_EQ(Le32At(bytes, 4), 4100u);
                pcx = TempPath(name + "-page.pcx");
                WriteFile(pcx, std::vector<uint8_t>(bytes.begin() + 4100, bytes.end()));
            }
            ExpectSamePixels(Convert({"pcxtoppm", pcx}, pnm), page, name + " through pcxtoppm");
        }
        ExpectOpensTo(path, 0, page);
    }

    // ImageMagick converts all sizes in one run.
    std::vector<std::string> arguments = {"convert"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const std::string pattern = TempPath(std::string(c.name) + "-magick-%d.pbm");
    arguments.insert(arguments.end(), {"+adjoin", pattern});
    ASSERT_EQ(RunProgram(arguments), 0);
    for (size_t i = 0; i < pages.size(); ++i) {
        const BitImage read = ReadPnm(TempPath(std::string(c.name) + "-magick-" + std::to_string(i) + ".pbm"));
        // ImageMagick reads every 1-bit PCX page (netpbm's as well) with a set bit black.
        ExpectSamePixels(read, c.fileType == FT_TIFF ? pages[i] : Inverted(pages[i]), paths[i] + " through ImageMagick");
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, SaveEveryCoding, testing::ValuesIn(CODINGS),
                         [](const testing::TestParamInfo<Coding>& info) { return std::string(info.param.name); });

// Rows of pairs and single bytes code into 4/3 of their length with PackBits (each pair a run
// of two, each single a literal run of one): 288 bytes for 1728 pixels. The first row codes
// into 150 bytes, so that row 341 starts 234 bytes before the end of the reader's 96 KB
// window and runs past it. Independent readers and the library read the page back.
TEST_F(SaveImage, PackBitsRowsLongerThanTheirPixelsCrossTheReadWindow)
{
    if (!HaveTools()) {
        GTEST_SKIP() << "libtiff-tools, netpbm or ImageMagick missing";
    }
    BitImage page;
    page.width = 1728;
    page.height = 1200;
    page.bits.resize(size_t(page.RowBytes()) * size_t(page.height));
    for (int32_t y = 0; y < page.height; ++y) {
        uint8_t* row = page.bits.data() + size_t(y) * size_t(page.RowBytes());
        for (int32_t i = 0; i < page.RowBytes(); ++i) {
            const int32_t group = i / 3;
            // x x y, with neighbouring groups and rows of different values
            row[i] = uint8_t(i % 3 < 2 ? 2 * ((group + y) % 100) + 1 : 2 * ((group + y) % 100) + 2);
        }
    }
    std::fill(page.bits.begin() + 111, page.bits.begin() + page.RowBytes(), 0); // 37 groups, then a run
    const int32_t handle = ImageOf(page);
    const std::string path = TempPath("packbits-long-rows.tif");
    ASSERT_EQ(Save(handle, path, FT_TIFF, CMP_PACKBITS), 0);
    ASSERT_EQ(std::filesystem::file_size(path), DATA_OFFSET + 150u + 288u * 1199u);
    ExpectSamePixels(Convert({"tifftopnm", "-quiet", path}, TempPath("packbits-long-rows.pnm")), page, "tifftopnm");
    ASSERT_EQ(RunProgram({"convert", path, TempPath("packbits-long-rows-magick.pbm")}), 0);
    ExpectSamePixels(ReadPnm(TempPath("packbits-long-rows-magick.pbm")), page, "ImageMagick");
    ExpectOpensTo(path, 0, page);
}

TEST_F(SaveImage, DirectoryFollowsTheTemplate)
{
    const BitImage page = MakeTestPage(1001, 50, 7);
    const int32_t handle = ImageOf(page);
    struct Case
    {
        int32_t compression;
        uint16_t entries;
        uint16_t tiffCompression;
        uint16_t fillOrder;
    } cases[] = {{CMP_NONE, 22, 1, 1}, {CMP_MH, 22, 2, 1}, {CMP_T4_1D, 23, 3, 2}, {CMP_T4_2D, 23, 3, 2},
                 {CMP_T6, 22, 4, 1},   {CMP_PACKBITS, 22, 32773, 1}};
    const uint16_t tags[] = {255, 256, 257, 258, 259, 262, 263, 264, 265, 266, 273, 274,
                             277, 278, 279, 280, 281, 282, 283, 284, 286, 287, 292};
    for (const Case& c : cases) {
        const std::string path = TempPath("template-" + std::to_string(c.compression) + ".tif");
        ASSERT_EQ(Save(handle, path, FT_TIFF, c.compression, 98), 0);
        const std::vector<uint8_t> bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), DATA_OFFSET);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0}));
        ASSERT_EQ(Le16At(bytes, 8), c.entries);
        auto value = [&](uint16_t tag) {
            for (uint16_t i = 0; i < c.entries; ++i) {
                if (Le16At(bytes, 10 + 12 * i) == tag) {
                    return Le32At(bytes, 10 + 12 * i + 8);
                }
            }
            ADD_FAILURE() << "no tag " << tag;
            return 0u;
        };
        for (uint16_t i = 0; i < c.entries; ++i) {
            EXPECT_EQ(Le16At(bytes, 10 + 12 * i), tags[i]);
            EXPECT_EQ(Le32At(bytes, 10 + 12 * i + 4), 1u); // every count is 1 for one plane
        }
        EXPECT_EQ(Le32At(bytes, 10 + 12 * c.entries), 0u); // next directory
        EXPECT_EQ(value(256), 1001u);
        EXPECT_EQ(value(257), 50u);
        EXPECT_EQ(value(259), c.tiffCompression);
        EXPECT_EQ(value(262), 0u);
        EXPECT_EQ(value(266), c.fillOrder);
        EXPECT_EQ(value(273), DATA_OFFSET);
        EXPECT_EQ(value(278), 50u);
        EXPECT_EQ(value(279), bytes.size() - DATA_OFFSET);
        // The four rationals in the value area, in template order.
        const uint32_t valueArea = 8 + 366;
        EXPECT_EQ(value(282), valueArea);
        EXPECT_EQ(value(283), valueArea + 8);
        EXPECT_EQ(value(286), valueArea + 16);
        EXPECT_EQ(value(287), valueArea + 24);
        const uint32_t rationals[] = {204, 1, 98, 1, 0, 1, 0, 1};
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(Le32At(bytes, valueArea + 4 * i), rationals[i]);
        }
        if (c.entries == 23) {
            EXPECT_EQ(value(292), c.compression == CMP_T4_2D ? 1u : 0u);
        }
    }
}

// All-white rows: a one-dimensional row of a two-dimensional page is EOL, tag 1, makeup 1728
// and terminating 0 (30 bits, 4 bytes); a two-dimensional one EOL, tag 0, V0 (2 bytes).
TEST_F(SaveImage, TwoDimensionalRowsFollowTheResolutionAndEndWithTwoEndCodes)
{
    BitImage white;
    white.width = 1728;
    white.height = 8;
    white.bits.assign(216 * 8, 0);
    const int32_t handle = ImageOf(white);
    for (int32_t yDpi : {100, 200}) {
        const std::string path = TempPath("pattern-" + std::to_string(yDpi) + ".tif");
        ASSERT_EQ(Save(handle, path, FT_TIFF, CMP_T4_2D, yDpi), 0);
        const std::vector<uint8_t> bytes = ReadFile(path);
        const int32_t k = yDpi <= 100 ? 1 : 3;
        size_t at = DATA_OFFSET;
        int lastTag = 1;
        for (int32_t row = 0; row < 8; ++row) {
            const int tag = (row & k) == 0 ? 1 : 0;
            ASSERT_LT(at + 2, bytes.size());
            EXPECT_EQ(bytes[at], 0) << "row " << row;
            EXPECT_EQ(bytes[at + 1] & 0x18, 0x08 | tag << 4) << "row " << row << " at " << yDpi;
            at += tag ? 4 : 2;
            lastTag = tag;
        }
        const std::string end = lastTag ? "000000000001 1 000000000001 1" : "000000000001 0 000000000001 0";
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.end()), Pack(end));
    }

    const std::string oneDimensional = TempPath("pattern-1d.tif");
    ASSERT_EQ(Save(handle, oneDimensional, FT_TIFF, CMP_T4_1D), 0);
    const std::vector<uint8_t> bytes = ReadFile(oneDimensional);
    // Eight rows of EOL, makeup 1728 and terminating 0 in 4 bytes each, then two EOLs.
    ASSERT_EQ(bytes.size(), DATA_OFFSET + 8 * 4 + 3);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), Pack("000000000001 000000000001"));
}

TEST_F(SaveImage, AppendedPagesMakeAChainOfDirectories)
{
    if (!HaveTools()) {
        GTEST_SKIP() << "libtiff-tools missing";
    }
    const std::string path = TempPath("three-pages.tif");
    const int32_t compressions[] = {CMP_T4_1D, CMP_T4_2D, CMP_PACKBITS};
    std::vector<BitImage> pages;
    std::vector<size_t> lengths;
    for (int32_t i = 0; i < 3; ++i) {
        pages.push_back(MakeTestPage(1728, 200 + 50 * i, uint32_t(i + 40)));
        const int32_t handle = ImageOf(pages.back());
        lengths.push_back(std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0);
        ASSERT_EQ(Save(handle, path, FT_TIFF, compressions[i], 196, 1), 0) << "page " << i; // the first creates it
        LIBCloseImage(handle);
    }
    const std::vector<uint8_t> bytes = ReadFile(path);
    // Each page's directory at the file's old end, on a word boundary (one of them is odd).
    auto wordBoundary = [](size_t at) { return uint32_t((at + 1) & ~size_t(1)); };
    ASSERT_TRUE(lengths[1] % 2 == 1 || lengths[2] % 2 == 1);
    EXPECT_EQ(DirectoryChain(bytes), (std::vector<uint32_t>{8, wordBoundary(lengths[1]), wordBoundary(lengths[2])}));
    const std::string info = TempPath("three-pages.info");
    ASSERT_EQ(RunProgram({"tiffinfo", path}, info), 0);
    const std::vector<uint8_t> text = ReadFile(info);
    const std::string listing(text.begin(), text.end());
    size_t directories = 0;
    for (size_t at = listing.find("TIFF Directory"); at != std::string::npos; at = listing.find("TIFF Directory", at + 1)) {
        ++directories;
    }
    EXPECT_EQ(directories, 3u);
    ASSERT_EQ(RunProgram({"convert", path, "+adjoin", TempPath("three-pages-%d.pbm")}), 0);
    for (int32_t i = 0; i < 3; ++i) {
        ExpectOpensTo(path, i, pages[size_t(i)]);
        ExpectSamePixels(ReadPnm(TempPath("three-pages-" + std::to_string(i) + ".pbm")), pages[size_t(i)],
                         "ImageMagick page " + std::to_string(i));
    }
}

// A fax written by another program (netpbm through libtiff) takes a page at its end.
TEST_F(SaveImage, AppendsToATiffOfAnotherWriter)
{
    if (!HaveTools() || !HaveProgram("pamtotiff")) {
        GTEST_SKIP() << "libtiff-tools or netpbm missing";
    }
    const BitImage first = MakeTestPage(1728, 120, 11);
    const BitImage second = MakeTestPage(1728, 150, 12);
    const std::string pbm = TempPath("foreign.pbm");
    const std::string path = TempPath("foreign.tif");
    WritePbm(pbm, first);
    ASSERT_EQ(RunProgram({"pamtotiff", "-g3", pbm}, path), 0);
    const size_t length = std::filesystem::file_size(path);
    const int32_t handle = ImageOf(second);
    ASSERT_EQ(Save(handle, path, FT_TIFF, CMP_T4_2D, 196, 1), 0);
    const std::vector<uint32_t> chain = DirectoryChain(ReadFile(path));
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[1], (length + 1) & ~size_t(1)); // on a word boundary
    ASSERT_EQ(RunProgram({"tiffinfo", path}, TempPath("foreign.info")), 0);
    ExpectOpensTo(path, 0, first);
    ExpectOpensTo(path, 1, second);
}

TEST_F(SaveImage, DcxPagesGoIntoTheTableAndAFullTableLeavesTheFile)
{
    const std::string path = TempPath("pages.dcx");
    std::vector<BitImage> pages;
    std::vector<uint32_t> offsets;
    for (int32_t i = 0; i < 3; ++i) {
        pages.push_back(MakeTestPage(1001, 60 + i, uint32_t(i + 3)));
        const int32_t handle = ImageOf(pages.back());
        offsets.push_back(std::filesystem::exists(path) ? uint32_t(std::filesystem::file_size(path)) : 4100u);
        ASSERT_EQ(Save(handle, path, i == 1 ? FT_PCX : FT_DCX, CMP_DCX, 196, i > 0), 0) << "page " << i;
        LIBCloseImage(handle);
    }
    const std::vector<uint8_t> bytes = ReadFile(path);
    EXPECT_EQ(Le32At(bytes, 0), 0x3ADE68B1u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Le32At(bytes, 4 + 4 * size_t(i)), offsets[size_t(i)]);
        EXPECT_EQ(bytes[offsets[size_t(i)]], 10);
        ExpectOpensTo(path, i, pages[size_t(i)]);
    }
    EXPECT_EQ(Le32At(bytes, 16), 0u);

    // 1023 used entries: the table is full.
    std::vector<uint8_t> full(4100, 0);
    PutLe32(full, 0, 0x3ADE68B1);
    for (size_t entry = 0; entry < 1023; ++entry) {
        PutLe32(full, 4 + 4 * entry, 4100);
    }
    const std::string fullPath = TempPath("full.dcx");
    WriteFile(fullPath, full);
    const int32_t handle = ImageOf(pages[0]);
    EXPECT_EQ(Save(handle, fullPath, FT_DCX, CMP_DCX, 196, 1), LIB_ERR_ARGUMENT);
    EXPECT_EQ(ReadFile(fullPath), full);
}

TEST_F(SaveImage, RefusesWhatItCannotWriteAndTouchesNothing)
{
    const BitImage page = MakeTestPage(100, 20, 1);
    const int32_t handle = ImageOf(page);
    const std::string path = TempPath("refused.tif");
    PictureMetric target = TargetOf(handle, FT_TIFF, CMP_NONE, 196);
    EXPECT_EQ(LIBSaveImage(0, handle, path.c_str(), &target, nullptr, 0, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBSaveImage(1, handle, nullptr, &target, nullptr, 0, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBSaveImage(1, 0, path.c_str(), &target, nullptr, 0, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBSaveImage(1, handle + 5, path.c_str(), &target, nullptr, 0, 0), LIB_ERR_ARGUMENT);
    EXPECT_EQ(LIBSaveImage(1, handle, path.c_str(), nullptr, nullptr, 0, 0), LIB_ERR_ARGUMENT);
    struct Case
    {
        int32_t fileType;
        int32_t compression;
        int32_t result;
    } cases[] = {{FT_UNKNOWN, CMP_NONE, LIB_ERR_UNSUPPORTED}, {FT_LINS, CMP_NONE, LIB_ERR_UNSUPPORTED},
                 {FT_TIFF, CMP_PCX, LIB_ERR_ARGUMENT},        {FT_TIFF, CMP_DCX, LIB_ERR_ARGUMENT},
                 {FT_TIFF, 32773, LIB_ERR_ARGUMENT},          {FT_PCX, CMP_NONE, LIB_ERR_ARGUMENT},
                 {FT_DCX, CMP_T4_1D, LIB_ERR_ARGUMENT}};
    for (const Case& c : cases) {
        EXPECT_EQ(Save(handle, path, c.fileType, c.compression), c.result) << c.fileType << "/" << c.compression;
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(Save(handle, TempPath("no-such-folder/page.tif"), FT_TIFF, CMP_NONE), LIB_ERR_SAVE_HEADER);
    // A pipe is no file to save into: writing would block once it is full.
    const std::string pipe = TempPath("pipe.tif");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(Save(handle, pipe, FT_TIFF, CMP_NONE), LIB_ERR_SAVE_HEADER);
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));

    PictureMetric outside = TargetOf(handle, FT_TIFF, CMP_NONE, 196);
    outside.boundsLeft = 200, outside.boundsTop = 0, outside.boundsRight = 300, outside.boundsBottom = 10;
    EXPECT_EQ(LIBSaveImage(1, handle, path.c_str(), &outside, nullptr, 0, 0), LIB_ERR_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Appending: only to DCX files and little-endian TIFFs, of the matching kind.
    ASSERT_EQ(Save(handle, TempPath("existing.tif"), FT_TIFF, CMP_NONE), 0);
    ASSERT_EQ(Save(handle, TempPath("existing.dcx"), FT_DCX, CMP_DCX), 0);
    ASSERT_EQ(Save(handle, TempPath("existing.pcx"), FT_PCX, CMP_PCX), 0);
    std::vector<uint8_t> bigEndian = ReadFile(TempPath("existing.tif"));
    bigEndian[0] = bigEndian[1] = 'M';
    WriteFile(TempPath("existing-mm.tif"), bigEndian);
    struct AppendCase
    {
        const char* name;
        int32_t fileType;
        int32_t compression;
    } appends[] = {{"existing-mm.tif", FT_TIFF, CMP_NONE},
                   {"existing.dcx", FT_TIFF, CMP_NONE},
                   {"existing.tif", FT_DCX, CMP_DCX},
                   {"existing.tif", FT_PCX, CMP_PCX},
                   {"existing.pcx", FT_PCX, CMP_PCX}};
    for (const AppendCase& c : appends) {
        const std::vector<uint8_t> before = ReadFile(TempPath(c.name));
        EXPECT_EQ(Save(handle, TempPath(c.name), c.fileType, c.compression, 196, 1), LIB_ERR_ARGUMENT) << c.name;
        EXPECT_EQ(ReadFile(TempPath(c.name)), before) << c.name;
    }
}

// Rows of more than 8176 pixels could code into more than the output block's slack: refused before
// the file is made. Without a free cache block for the output nothing is touched either.
TEST_F(SaveImage, RefusesRowsTooWideAndWorksOnlyWithACacheBlock)
{
    const int32_t wide = ImageOf(MakeTestPage(9000, 20, 4));
    const std::string path = TempPath("wide.tif");
    EXPECT_EQ(Save(wide, path, FT_TIFF, CMP_T4_2D), LIB_ERR_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(path));
    CloseEveryImage();

    LIBSetCacheSize(40, 0, 0); // two active blocks
    const BitImage page = MakeTestPage(1728, 300, 6);
    const int32_t handle = ImageOf(page);
    ASSERT_NE(LIBLockImageStrip(handle, 0, 0), 0);
    ASSERT_NE(LIBLockImageStrip(handle, 1, 0), 0);
    EXPECT_EQ(Save(handle, path, FT_TIFF, CMP_NONE), LIB_ERR_CACHE);
    EXPECT_FALSE(std::filesystem::exists(path));
    for (int32_t strip : {0, 1}) {
        LIBUnlockImageStrip(handle, strip, 0);
        LIBUnloadImageStrip(handle, strip, 0);
    }
    // With one block for the output and one for the strips the page still saves.
    ASSERT_EQ(Save(handle, path, FT_TIFF, CMP_T4_1D), 0);
    ExpectOpensTo(path, 0, page);
}

// A caller's layout whose strips would run past their 16384-byte block (rows x rowBytes) is
// refused, whether given at creation or set later: its rows cannot be read out of a strip.
TEST_F(SaveImage, RefusesALayoutWhoseStripsOverrunTheirBlock)
{
    PictureMetric overrun = BlankMetric(1728, 300);
    overrun.stripRows = 160; // 160 rows of 216 bytes: 34560 bytes a strip
    overrun.stripCount = 2;
    const int32_t created = LIBCreateImage(&overrun, 0);
    ASSERT_GT(created, 0);
    const std::string path = TempPath("overrun.tif");
    EXPECT_EQ(Save(created, path, FT_TIFF, CMP_NONE), LIB_ERR_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(path));

    const int32_t handle = ImageOf(MakeTestPage(1728, 300, 3));
    ASSERT_EQ(LIBSetImageMetric(handle, &overrun), 1);
    EXPECT_EQ(Save(handle, path, FT_PCX, CMP_PCX), LIB_ERR_ARGUMENT);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SaveImage, SavesTheTargetRectangleCutToTheImageAndReportsProgress)
{
    if (!HaveTools()) {
        GTEST_SKIP() << "libtiff-tools missing";
    }
    const BitImage page = MakeTestPage(1001, 700, 9);
    const int32_t handle = ImageOf(page);
    PictureMetric target = TargetOf(handle, FT_TIFF, CMP_T4_2D, 196);
    target.boundsLeft = 3, target.boundsTop = 5, target.boundsRight = 5000, target.boundsBottom = 900;
    std::vector<int32_t> percents;
    auto progress = [](intptr_t user, int32_t value, int32_t percent) {
        EXPECT_EQ(value, 0);
        reinterpret_cast<std::vector<int32_t>*>(user)->push_back(percent);
    };
    const std::string path = TempPath("rectangle.tif");
    ASSERT_EQ(LIBSaveImage(1, handle, path.c_str(), &target, progress, reinterpret_cast<intptr_t>(&percents), 0), 0);
    EXPECT_EQ(target.boundsLeft, 3);
    EXPECT_EQ(target.boundsTop, 5);
    EXPECT_EQ(target.boundsRight, 1001);
    EXPECT_EQ(target.boundsBottom, 700);
    ASSERT_GE(percents.size(), 2u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    BitImage expected;
    expected.width = 998;
    expected.height = 695;
    expected.bits.assign(size_t(expected.RowBytes()) * 695, 0);
    for (int32_t y = 0; y < 695; ++y) {
        for (int32_t x = 0; x < 998; ++x) {
            SetPixel(expected.bits.data() + size_t(y) * size_t(expected.RowBytes()), x, Pixel(page.Row(y + 5), x + 3));
        }
    }
    ExpectSamePixels(Convert({"tifftopnm", "-quiet", path}, TempPath("rectangle.pbm")), expected, "rectangle");
}

// The rows of one plane of an open image.
BitImage PlaneRows(int32_t handle, int32_t plane)
{
    PictureMetric metric = {};
    LIBGetImageMetric(handle, &metric);
    BitImage image;
    image.width = metric.width;
    image.height = metric.height;
    image.bits.assign(size_t(image.RowBytes()) * size_t(metric.height), 0);
    for (int32_t y = 0; y < metric.height; ++y) {
        const intptr_t address = LIBLockImageStrip(handle, y / metric.stripRows, plane);
        if (address <= 0) {
            return {};
        }
        const auto* row = reinterpret_cast<const uint8_t*>(address) + size_t(y % metric.stripRows) * size_t(metric.rowBytes);
        for (int32_t x = 0; x < metric.width; ++x) {
            SetPixel(image.bits.data() + size_t(y) * size_t(image.RowBytes()), x, Pixel(row, x) != metric.whiteIsOne);
        }
        LIBUnlockImageStrip(handle, y / metric.stripRows, plane);
        LIBUnloadImageStrip(handle, y / metric.stripRows, plane);
    }
    return image;
}

// The strips of a TIFF as libtiff decodes them (tiffinfo -d), each as rows of `width` pixels.
std::vector<BitImage> LibtiffStrips(const std::string& path, int32_t width, int32_t height)
{
    const std::string listing = TempPath("strips.txt");
    if (RunProgram({"tiffinfo", "-d", path}, listing) != 0) {
        return {};
    }
    const std::vector<uint8_t> text = ReadFile(listing);
    std::istringstream lines(std::string(text.begin(), text.end()));
    std::vector<BitImage> strips;
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Strip ", 0) == 0) {
            strips.push_back(BitImage{width, height, {}});
            continue;
        }
        std::istringstream bytes(line);
        for (std::string hex; !strips.empty() && bytes >> hex;) {
            strips.back().bits.push_back(uint8_t(std::stoul(hex, nullptr, 16)));
        }
    }
    return strips;
}

// Planes are saved one after the other in TIFF (each a strip of its own: PlanarConfiguration 2,
// a StripOffsets and a StripByteCounts entry per plane) and line by line in PCX; libtiff reads
// every plane of the TIFF files, and the library opens them all again plane for plane.
TEST_F(SaveImage, PlanesOpenAgainPlaneForPlane)
{
    const std::vector<BitImage> planes = {MakeTestPage(301, 70, 1), MakeTestPage(301, 70, 2)};
    const int32_t handle = ImageOfPlanes(planes);
    ASSERT_GT(handle, 0);
    struct Case
    {
        const char* name;
        int32_t fileType;
        int32_t compression;
    } cases[] = {{"planes.tif", FT_TIFF, CMP_PACKBITS},
                 {"planes-none.tif", FT_TIFF, CMP_NONE},
                 {"planes-mh.tif", FT_TIFF, CMP_MH},
                 {"planes-2d.tif", FT_TIFF, CMP_T4_2D},
                 {"planes.pcx", FT_PCX, CMP_PCX}};
    for (const Case& c : cases) {
        const std::string path = TempPath(c.name);
        ASSERT_EQ(Save(handle, path, c.fileType, c.compression), 0) << c.name;
        if (c.fileType == FT_TIFF && HaveTools()) {
            const std::vector<BitImage> strips = LibtiffStrips(path, 301, 70);
            ASSERT_EQ(strips.size(), 2u) << c.name;
            for (size_t plane = 0; plane < 2; ++plane) {
                ASSERT_EQ(strips[plane].bits.size(), planes[plane].bits.size()) << c.name << " plane " << plane;
                ExpectSamePixels(strips[plane], planes[plane], std::string(c.name) + " plane " + std::to_string(plane) + " through libtiff");
            }
        }
        const int32_t opened = LIBOpenImage(PathRef(path), 0, 0, nullptr, 0);
        ASSERT_GT(opened, 0) << c.name;
        for (int32_t plane = 0; plane < 2; ++plane) {
            ExpectSamePixels(PlaneRows(opened, plane), planes[size_t(plane)], std::string(c.name) + " plane " + std::to_string(plane));
        }
        LIBCloseImage(opened);
    }
}

// A disk that fills up during a save: a new file is removed, an append leaves the file as it
// was (length, table entry or last next-directory field), and the next append works.
TEST_F(SaveImage, FailedSavesLeaveNoPartialFileAndAppendsUndoThemselves)
{
    const BitImage page = MakeTestPage(1728, 1100, 5);
    const int32_t handle = ImageOf(page);
    LIBFlushContaminatedImage(0); // the spill file is written before the limit applies
    const std::string tiff = TempPath("full-disk.tif");
    const std::string dcx = TempPath("full-disk.dcx");
    ASSERT_EQ(Save(handle, tiff, FT_TIFF, CMP_T4_1D), 0);
    ASSERT_EQ(Save(handle, tiff, FT_TIFF, CMP_T4_2D, 196, 1), 0);
    ASSERT_EQ(Save(handle, dcx, FT_DCX, CMP_DCX), 0);
    const std::vector<uint8_t> tiffBefore = ReadFile(tiff);
    const std::vector<uint8_t> dcxBefore = ReadFile(dcx);

    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit original = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    auto limitFileSize = [&](rlim_t bytes) {
        rlimit limit = original;
        limit.rlim_cur = bytes;
        return ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    ASSERT_EQ(limitFileSize(rlim_t(std::max(tiffBefore.size(), dcxBefore.size()) + 3000)), 0);
    const std::string fresh = TempPath("full-disk-new.tif");
    const int32_t newResult = Save(handle, fresh, FT_TIFF, CMP_NONE);
    const int32_t tiffResult = Save(handle, tiff, FT_TIFF, CMP_NONE, 196, 1);
    const int32_t dcxResult = Save(handle, dcx, FT_DCX, CMP_DCX, 196, 1);
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(newResult, LIB_ERR_SPILL_WRITE);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(tiffResult, LIB_ERR_SPILL_WRITE);
    EXPECT_EQ(ReadFile(tiff), tiffBefore);
    EXPECT_EQ(dcxResult, LIB_ERR_SPILL_WRITE);
    EXPECT_EQ(ReadFile(dcx), dcxBefore);

    ASSERT_EQ(Save(handle, tiff, FT_TIFF, CMP_NONE, 196, 1), 0);
    EXPECT_EQ(DirectoryChain(ReadFile(tiff)).size(), 3u);
    ExpectOpensTo(tiff, 2, page);
}

// A power cut must leave under the path the old file or the whole new one: a new file that
// replaces another reaches the disk before it is renamed over the old one, and the rename is
// made durable in the folder after. A file under a new name replaces nothing and is not synced.
TEST_F(SaveImage, AFileSavedOverAnotherReachesTheDiskBeforeItsNameMoves)
{
    const std::string folder = TempPath("durable");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/page.tif";
    const int32_t handle = ImageOf(MakeTestPage(1001, 80, 23));
    std::vector<std::string> newFileCalls;
    durabilityCalls = &newFileCalls;
    ASSERT_EQ(Save(handle, path, FT_TIFF, CMP_T4_1D), 0);
    durabilityCalls = nullptr;
    ASSERT_EQ(newFileCalls.size(), 1u) << testing::PrintToString(newFileCalls); // replaces nothing: no sync
    EXPECT_EQ(newFileCalls[0].rfind("rename " + path + ".saving-", 0), 0u) << newFileCalls[0];
    for (const int32_t fileType : {FT_TIFF, FT_PCX}) {
        std::vector<std::string> calls;
        durabilityCalls = &calls;
        const int32_t result = Save(handle, path, fileType, fileType == FT_TIFF ? CMP_T6 : CMP_PCX);
        durabilityCalls = nullptr;
        ASSERT_EQ(result, 0);
        ASSERT_EQ(calls.size(), 3u) << testing::PrintToString(calls);
        ASSERT_EQ(calls[1].rfind("rename " + path + ".saving-", 0), 0u) << calls[1];
        const std::string temporary = calls[1].substr(7, calls[1].size() - 7 - path.size() - 1);
        EXPECT_EQ(calls[0], "sync " + temporary);
        EXPECT_EQ(calls[1], "rename " + temporary + " " + path);
        EXPECT_EQ(calls[2], "sync " + folder);
    }
    EXPECT_EQ(LIBResolveFileType(PathRef(path)), FT_PCX);
}

// Saving over an existing file: the page goes into a file beside it that replaces it only when
// the save has succeeded. A short write (a file-size limit standing in for a full disk) and a
// cache with no block for the strips both leave the old file exactly as it was, and nothing
// else in the folder; a save that succeeds replaces it, keeping its permissions, and one
// through a symbolic link replaces the file the link points at.
TEST_F(SaveImage, AFailedSaveOverAFileLeavesItAsItWas)
{
    const std::string folder = TempPath("over");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/page.tif";
    const BitImage old = MakeTestPage(1001, 80, 21);
    const int32_t oldHandle = ImageOf(old);
    ASSERT_EQ(Save(oldHandle, path, FT_TIFF, CMP_T4_1D), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::vector<uint8_t> before = ReadFile(path);
    LIBCloseImage(oldHandle);
    auto folderHoldsOnlyThePage = [&]() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names == std::vector<std::string>{"page.tif"};
    };

    const BitImage page = MakeTestPage(1728, 1100, 22);
    const int32_t handle = ImageOf(page);
    LIBFlushContaminatedImage(0); // the spill file is written before the limit applies
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit original = {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit limit = original;
    limit.rlim_cur = before.size() + 2000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int32_t limited = Save(handle, path, FT_TIFF, CMP_NONE);
    const int32_t limitedPcx = Save(handle, path, FT_PCX, CMP_PCX);
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(limited, LIB_ERR_SPILL_WRITE);
    EXPECT_EQ(limitedPcx, LIB_ERR_SPILL_WRITE);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(folderHoldsOnlyThePage());
    CloseEveryImage();

    // Two cache blocks: the caller holds one, the save takes the other for its output, and no
    // strip can be locked.
    LIBSetCacheSize(40, 0, 0);
    const int32_t small = ImageOf(page);
    const int32_t held = LIBCacheAllocate();
    ASSERT_GE(held, 0);
    EXPECT_EQ(Save(small, path, FT_TIFF, CMP_T4_2D), LIB_ERR_CACHE);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(folderHoldsOnlyThePage());
    LIBCacheDeAllocate(held);

    ASSERT_EQ(Save(small, path, FT_TIFF, CMP_T4_2D), 0);
    EXPECT_TRUE(folderHoldsOnlyThePage());
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    ExpectOpensTo(path, 0, page);

    const std::string link = TempPath("link-to-page.tif");
    std::filesystem::create_symlink(path, link);
    ASSERT_EQ(Save(small, link, FT_PCX, CMP_PCX), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(LIBResolveFileType(PathRef(path)), FT_PCX);
    EXPECT_TRUE(folderHoldsOnlyThePage());
}

} // namespace
