// Opens a standard and a fine G3 fax page with LIBOpenImage and decodes the same files with
// libtiff (TIFFReadEncodedStrip), so that the two can be compared in one run. The pages are
// written by libtiff itself, once, into the temporary folder.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lumetra.h"

namespace {

constexpr int32_t FAX_WIDTH = 1728;

// A page that looks like typed text: lines of letter-sized blobs with gaps, and margins.
std::vector<uint8_t> TextPage(int32_t height)
{
    const int32_t rowBytes = FAX_WIDTH / 8;
    std::vector<uint8_t> bits(size_t(rowBytes) * height, 0);
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int32_t lineHeight = height / 50;
    for (int32_t row = 0; row < height; ++row) {
        const int32_t inLine = row % lineHeight;
        if (inLine >= lineHeight * 2 / 3 || row < height / 20) {
            continue;
        }
        uint8_t* out = bits.data() + size_t(row) * rowBytes;
        for (int32_t x = 150; x < FAX_WIDTH - 150;) {
            const int32_t stroke = int32_t(next() % 4) + 2;
            for (int32_t end = std::min(x + stroke, FAX_WIDTH); x < end; ++x) {
                out[x / 8] |= uint8_t(0x80 >> (x % 8));
            }
            x += int32_t(next() % 14) + 2;
        }
    }
    return bits;
}

std::string WriteFaxTiff(const char* name, int32_t height, float yDpi)
{
    const char* folder = std::getenv("TMPDIR");
    const std::string path = std::string(folder ? folder : "/tmp") + "/" + name;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(FAX_WIDTH));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, yDpi);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> bits = TextPage(height);
    TIFFWriteEncodedStrip(tiff, 0, bits.data(), tmsize_t(bits.size()));
    TIFFClose(tiff);
    return path;
}

const std::string& Page(bool fine)
{
    static const std::string standard = WriteFaxTiff("lumetra-bench-standard.tif", 1100, 98.0f);
    static const std::string fineResolution = WriteFaxTiff("lumetra-bench-fine.tif", 2200, 196.0f);
    return fine ? fineResolution : standard;
}

// The page as libtiff decodes it: rows of FAX_WIDTH / 8 bytes.
std::vector<uint8_t> LibtiffRows(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    std::vector<uint8_t> rows(size_t(TIFFStripSize(tiff)));
    TIFFReadEncodedStrip(tiff, 0, rows.data(), tmsize_t(rows.size()));
    TIFFClose(tiff);
    return rows;
}

// Whether LIBOpenImage gives the same rows as libtiff, so that speed is not bought with errors.
bool DecodesLikeLibtiff(const std::string& path)
{
    const std::vector<uint8_t> expected = LibtiffRows(path);
    const int32_t handle = LIBOpenImage(reinterpret_cast<FileRef>(path.c_str()), 0, 0, nullptr, 0);
    PictureMetric metric = {};
    if (handle <= 0 || LIBGetImageMetric(handle, &metric) != 1) {
        return false;
    }
    const size_t rowBytes = FAX_WIDTH / 8;
    bool same = true;
    for (int32_t row = 0; row < metric.height && same; ++row) {
        const intptr_t strip = LIBLockImageStrip(handle, row / metric.stripRows, 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(strip) + size_t(row % metric.stripRows) * metric.rowBytes;
        same = strip > 0 && std::equal(bytes, bytes + rowBytes, expected.begin() + long(row * rowBytes));
        LIBUnlockImageStrip(handle, row / metric.stripRows, 0);
        LIBUnloadImageStrip(handle, row / metric.stripRows, 0);
    }
    LIBCloseImage(handle);
    return same;
}

void LumetraOpenImage(benchmark::State& state)
{
    const std::string& path = Page(state.range(0) != 0);
    if (!DecodesLikeLibtiff(path)) {
        state.SkipWithError("LIBOpenImage decodes differently from libtiff");
        return;
    }
    // A second image keeps the strip cache and the spill file alive between iterations.
    PictureMetric keep = {};
    keep.bitsPerPixel = keep.planes = keep.width = keep.height = keep.stripRows = keep.stripCount = 1;
    keep.rowBytes = 2;
    const int32_t keeper = LIBCreateImage(&keep, 0);
    for (auto _ : state) {
        const int32_t handle = LIBOpenImage(reinterpret_cast<FileRef>(path.c_str()), 0, 0, nullptr, 0);
        if (handle <= 0) {
            state.SkipWithError("LIBOpenImage failed");
            break;
        }
        LIBCloseImage(handle);
    }
    LIBCloseImage(keeper);
}

void LibtiffReadEncodedStrip(benchmark::State& state)
{
    const std::string& path = Page(state.range(0) != 0);
    TIFFSetWarningHandler(nullptr);
    std::vector<uint8_t> rows;
    for (auto _ : state) {
        TIFF* tiff = TIFFOpen(path.c_str(), "r");
        rows.resize(size_t(TIFFStripSize(tiff)));
        for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
            TIFFReadEncodedStrip(tiff, strip, rows.data(), tmsize_t(rows.size()));
        }
        benchmark::DoNotOptimize(rows.data());
        TIFFClose(tiff);
    }
}

} // namespace

BENCHMARK(LumetraOpenImage)->ArgName("fine")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibtiffReadEncodedStrip)->ArgName("fine")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
