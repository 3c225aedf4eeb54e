// Saves a standard and a fine fax page with LIBSaveImage and writes the same rows with
// libtiff's encoder (TIFFWriteEncodedStrip), in T.4 one- and two-dimensional coding, T.6 and
// PackBits, so that the two can be compared in one run. Both write a whole file into the
// temporary folder on every iteration; before either is timed, libtiff reads its page back to
// the source rows, so that no speed is bought with errors. After the run a table gives
// libtiff's time over LIBSaveImage's per coding and page.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <string>
#include <vector>

#include "lumetra.h"

namespace {

constexpr int32_t FAX_WIDTH = 1728;
constexpr int32_t ROW_BYTES = FAX_WIDTH / 8;

void SetPixel(uint8_t* row, int32_t x)
{
    row[x / 8] |= uint8_t(0x80 >> (x % 8));
}

// A letter page: lines of typed text (letter-sized groups of strokes with word gaps), a
// signature-like scrawl, and a halftone picture area dithered by a 4x4 ordered matrix.
std::vector<uint8_t> LetterPage(int32_t height)
{
    static const int DITHER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint8_t> bits(size_t(ROW_BYTES) * height, 0);
    uint32_t state = 2024;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int32_t lineHeight = std::max(height / 60, 6);
    const int32_t textEnd = height * 55 / 100;
    for (int32_t row = height / 20; row < textEnd; ++row) {
        const int32_t inLine = row % lineHeight;
        if (inLine >= lineHeight * 2 / 3) {
            continue;
        }
        uint8_t* out = bits.data() + size_t(row) * ROW_BYTES;
        uint32_t letters = 7 + uint32_t(row / lineHeight) * 13;
        for (int32_t x = 160; x < FAX_WIDTH - 160;) {
            const uint32_t shape = (letters = letters * 2654435761u + 1) >> 24;
            if (shape % 7 == 0) {
                x += 24; // a word gap
                continue;
            }
            for (int32_t stroke = 0; stroke < 3; ++stroke) {
                if ((shape >> (stroke + inLine % 4)) & 1) {
                    for (int32_t w = 0; w < 3; ++w) {
                        SetPixel(out, x + stroke * 5 + w);
                    }
                }
            }
            x += 18;
        }
    }
    // The signature: a thick wandering line.
    int32_t y = textEnd + height / 30;
    for (int32_t x = 300; x < 900; ++x) {
        y += int32_t(next() % 3) - 1;
        for (int32_t dy = 0; dy < 4; ++dy) {
            for (int32_t dx = 0; dx < 3; ++dx) {
                SetPixel(bits.data() + size_t(y + dy) * ROW_BYTES, x + dx);
            }
        }
    }
    // The picture: a radial gradient dithered to 1 bit.
    const int32_t top = height * 65 / 100;
    const int32_t bottom = height * 95 / 100;
    for (int32_t row = top; row < bottom; ++row) {
        uint8_t* out = bits.data() + size_t(row) * ROW_BYTES;
        for (int32_t x = 200; x < FAX_WIDTH - 200; ++x) {
            const int32_t dx = x - FAX_WIDTH / 2;
            const int32_t dy = (row - (top + bottom) / 2) * 1100 / height * 2;
            const int32_t level = std::min(15, (dx * dx + dy * dy) / 12000);
            if (level < DITHER[row % 4][x % 4] + 1) {
                SetPixel(out, x);
            }
        }
    }
    return bits;
}

struct Page
{
    int32_t height;
    int32_t yDpi;
    std::vector<uint8_t> bits;
};

const Page& PageOf(bool fine)
{
    static const Page standard = {1100, 98, LetterPage(1100)};
    static const Page fineResolution = {2200, 196, LetterPage(2200)};
    return fine ? fineResolution : standard;
}

std::string OutputPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/" + name;
}

// Each iteration saves a new file, as Save As and export do: the previous one goes first,
// outside the timing. (A save over an existing file also waits for the disk; see the README.)
void RemoveUntimed(benchmark::State& state, const std::string& path)
{
    state.PauseTiming();
    std::remove(path.c_str());
    state.ResumeTiming();
}

// An image holding the page's rows.
int32_t PageImage(const Page& page)
{
    PictureMetric metric = {};
    metric.bitsPerPixel = 1;
    metric.planes = 1;
    metric.xDpi = 204;
    metric.yDpi = page.yDpi;
    metric.width = FAX_WIDTH;
    metric.height = page.height;
    metric.rowBytes = ROW_BYTES;
    metric.stripRows = STRIP_BLOCK_SIZE / ROW_BYTES / 16 * 16;
    metric.stripCount = (page.height + metric.stripRows - 1) / metric.stripRows;
    metric.boundsRight = FAX_WIDTH;
    metric.boundsBottom = page.height;
    const int32_t handle = LIBCreateImage(&metric, 0);
    for (int32_t strip = 0; handle > 0 && strip < metric.stripCount; ++strip) {
        auto* block = reinterpret_cast<uint8_t*>(LIBLockImageStrip(handle, strip, 0));
        const int32_t first = strip * metric.stripRows;
        const int32_t rows = std::min(metric.stripRows, page.height - first);
        std::memcpy(block, page.bits.data() + size_t(first) * ROW_BYTES, size_t(rows) * ROW_BYTES);
        LIBContaminateImageStrip(handle, strip, 0);
        LIBUnlockImageStrip(handle, strip, 0);
        LIBUnloadImageStrip(handle, strip, 0);
    }
    return handle;
}

// Whether libtiff reads the saved page back to the source rows.
bool ReadsBackLikeTheSource(const std::string& path, const Page& page)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        return false;
    }
    std::vector<uint8_t> rows(page.bits.size());
    size_t filled = 0;
    for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
        const tmsize_t read = TIFFReadEncodedStrip(tiff, strip, rows.data() + filled, tmsize_t(rows.size() - filled));
        filled += size_t(std::max<tmsize_t>(read, 0));
    }
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(tiff);
    if (photometric == PHOTOMETRIC_MINISBLACK) {
        for (uint8_t& byte : rows) {
            byte = uint8_t(~byte);
        }
    }
    return filled == page.bits.size() && rows == page.bits;
}

bool SaveWithLumetra(int32_t handle, int32_t compression, const std::string& path)
{
    PictureMetric target = {};
    LIBGetImageMetric(handle, &target);
    target.fileType = FT_TIFF;
    target.compression = compression;
    return LIBSaveImage(1, handle, path.c_str(), &target, nullptr, 0, 0) == 0;
}

void LumetraSaveImage(benchmark::State& state)
{
    const Page& page = PageOf(state.range(1) != 0);
    const int32_t compression = int32_t(state.range(0));
    const int32_t handle = PageImage(page);
    const std::string path = OutputPath("lumetra-bench-save.tif");
    if (!SaveWithLumetra(handle, compression, path) || !ReadsBackLikeTheSource(path, page)) {
        state.SkipWithError("libtiff reads the saved page differently");
    } else {
        for (auto _ : state) {
            RemoveUntimed(state, path);
            if (!SaveWithLumetra(handle, compression, path)) {
                state.SkipWithError("LIBSaveImage failed");
                break;
            }
        }
    }
    LIBCloseImage(handle);
}

// Writes the page as libtiff's encoder does; `rows` is the buffer it may code in place.
void WriteWithLibtiff(const Page& page, int32_t compression, const std::string& path, std::vector<uint8_t>& rows)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(FAX_WIDTH));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(page.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(page.height));
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(page.yDpi));
    if (compression == CMP_PACKBITS) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    } else if (compression == CMP_T6) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
        TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, compression == CMP_T4_2D ? uint32_t(GROUP3OPT_2DENCODING) : 0u);
    }
    rows = page.bits;
    TIFFWriteEncodedStrip(tiff, 0, rows.data(), tmsize_t(rows.size()));
    TIFFClose(tiff);
}

void LibtiffWriteEncodedStrip(benchmark::State& state)
{
    const Page& page = PageOf(state.range(1) != 0);
    const int32_t compression = int32_t(state.range(0));
    const std::string path = OutputPath("lumetra-bench-libtiff.tif");
    std::vector<uint8_t> rows;
    WriteWithLibtiff(page, compression, path, rows);
    if (!ReadsBackLikeTheSource(path, page)) {
        state.SkipWithError("libtiff reads its own page differently");
        return;
    }
    for (auto _ : state) {
        RemoveUntimed(state, path);
        WriteWithLibtiff(page, compression, path, rows);
    }
}

// The console output, and then one line per coding and page: libtiff's CPU time over
// LIBSaveImage's, each the best of its repetitions, and their geometric mean.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string name = run.benchmark_name();
                const size_t slash = name.find('/');
                double& best = times[name.substr(slash + 1)][name.substr(0, slash)];
                best = best > 0 ? std::min(best, run.GetAdjustedCPUTime()) : run.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %12s %12s %8s\n", "case", "lumetra us", "libtiff us", "ratio");
        double power = 0;
        int cases = 0;
        for (const auto& [name, byWriter] : times) {
            const auto ours = byWriter.find("LumetraSaveImage");
            const auto theirs = byWriter.find("LibtiffWriteEncodedStrip");
            if (ours != byWriter.end() && theirs != byWriter.end()) {
                std::printf("%-28s %12.0f %12.0f %7.2fx\n", name.c_str(), ours->second, theirs->second,
                            theirs->second / ours->second);
                power += std::log(theirs->second / ours->second);
                ++cases;
            }
        }
        if (cases > 0) {
            std::printf("%-28s %12s %12s %7.2fx\n", "geometric mean", "", "", std::exp(power / cases));
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times;
};

} // namespace

// Arguments: the compression (2 T.4 one-dimensional, 3 two-dimensional, 4 T.6, 5
// PackBits), fine.
#define ENCODE_CASES                                                                                        \
    ArgNames({"compression", "fine"})->ArgsProduct({{CMP_T4_1D, CMP_T4_2D, CMP_T6, CMP_PACKBITS}, {0, 1}})
BENCHMARK(LumetraSaveImage)->ENCODE_CASES->Unit(benchmark::kMicrosecond);
BENCHMARK(LibtiffWriteEncodedStrip)->ENCODE_CASES->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    LIBSetCacheSize(1024, 0, 0);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
