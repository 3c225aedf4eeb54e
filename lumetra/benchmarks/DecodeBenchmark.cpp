// Decoding speed on real fax pages: LIBOpenImage against libtiff's TIFFOpen and
// TIFFReadEncodedStrip on the same file, side by side in one run. The pages (a typed letter
// with a dithered halftone picture, standard and fine) are rendered with netpbm and coded
// with tiffcp by make-fax-pages.sh when the benchmark starts; the MH page is written with
// libtiff, which tiffcp cannot be asked for. Before a page is timed, its rows are checked
// equal to libtiff's. After the run a table gives libtiff's time over LIBOpenImage's.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lumetra.h"

namespace {

const char* const RESOLUTIONS[] = {"standard", "fine"};
const char* const CODINGS[] = {"none", "packbits", "mh", "g3", "g3-2d", "g4"};

std::string PagesFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/lumetra-benchmark-pages";
}

std::string PagePath(const std::string& resolution, const std::string& coding)
{
    return PagesFolder() + "/" + resolution + "-" + coding + ".tif";
}

bool RunPageScript()
{
    const pid_t child = fork();
    if (child == 0) {
        execlp("bash", "bash", LUMETRA_MAKE_FAX_PAGES, PagesFolder().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The page as libtiff decodes it: rows of (width + 7) / 8 bytes, 1 for black. libtiff may
// present one large uncompressed strip as several smaller ones.
std::vector<uint8_t> LibtiffRows(const std::string& path)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) {
        return {};
    }
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint8_t> rows(size_t(TIFFScanlineSize(tiff)) * height);
    size_t filled = 0;
    for (uint32_t strip = 0; strip < TIFFNumberOfStrips(tiff); ++strip) {
        const tmsize_t got = TIFFReadEncodedStrip(tiff, strip, rows.data() + filled, tmsize_t(rows.size() - filled));
        filled += size_t(std::max<tmsize_t>(got, 0));
    }
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_MINISBLACK) {
        for (uint8_t& byte : rows) {
            byte = uint8_t(~byte);
        }
    }
    TIFFClose(tiff);
    return rows;
}

// Copies the uncompressed (white is 0) page as CCITT modified Huffman (TIFF compression 2),
// one strip.
bool WriteMhCopy(const std::string& from, const std::string& to)
{
    TIFF* in = TIFFOpen(from.c_str(), "r");
    TIFF* out = in ? TIFFOpen(to.c_str(), "w") : nullptr;
    bool done = out != nullptr;
    if (done) {
        uint32_t width = 0;
        uint32_t height = 0;
        float xDpi = 0;
        float yDpi = 0;
        TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(in, TIFFTAG_XRESOLUTION, &xDpi);
        TIFFGetField(in, TIFFTAG_YRESOLUTION, &yDpi);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(out, TIFFTAG_XRESOLUTION, xDpi);
        TIFFSetField(out, TIFFTAG_YRESOLUTION, yDpi);
        TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        const std::vector<uint8_t> rows = LibtiffRows(from);
        const size_t rowBytes = (width + 7) / 8;
        done = rows.size() == rowBytes * height;
        for (uint32_t row = 0; row < height && done; ++row) {
            done = TIFFWriteScanline(out, const_cast<uint8_t*>(rows.data()) + row * rowBytes, row, 0) == 1;
        }
        TIFFClose(out);
    }
    if (in) {
        TIFFClose(in);
    }
    return done;
}

bool MakePages()
{
    if (!RunPageScript()) {
        return false;
    }
    for (const char* resolution : RESOLUTIONS) {
        if (!WriteMhCopy(PagePath(resolution, "none"), PagePath(resolution, "mh"))) {
            return false;
        }
    }
    return true;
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
    const size_t rowBytes = size_t(metric.width + 7) / 8;
    bool same = expected.size() == rowBytes * size_t(metric.height);
    for (int32_t row = 0; row < metric.height && same; ++row) {
        const intptr_t strip = LIBLockImageStrip(handle, row / metric.stripRows, 0);
        const auto* bytes = reinterpret_cast<const uint8_t*>(strip) + size_t(row % metric.stripRows) * metric.rowBytes;
        const uint8_t flip = metric.whiteIsOne ? 0xFF : 0x00;
        same = strip > 0 && std::equal(bytes, bytes + rowBytes, expected.begin() + long(row * rowBytes),
                                       [flip](uint8_t ours, uint8_t theirs) { return uint8_t(ours ^ flip) == theirs; });
        LIBUnlockImageStrip(handle, row / metric.stripRows, 0);
        LIBUnloadImageStrip(handle, row / metric.stripRows, 0);
    }
    LIBCloseImage(handle);
    return same;
}

void LumetraOpenImage(benchmark::State& state, const std::string& path)
{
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

void LibtiffReadEncodedStrip(benchmark::State& state, const std::string& path)
{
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

// The console output, and then one line per page: libtiff's CPU time over LIBOpenImage's,
// each the best of its repetitions (--benchmark_repetitions), which other work on the
// machine disturbs least.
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
        std::printf("\n%-20s %12s %12s %8s\n", "page", "lumetra us", "libtiff us", "ratio");
        for (const auto& [page, byReader] : times) {
            const auto ours = byReader.find("LIBOpenImage");
            const auto theirs = byReader.find("libtiff");
            if (ours != byReader.end() && theirs != byReader.end()) {
                std::printf("%-20s %12.0f %12.0f %7.2fx\n", page.c_str(), ours->second, theirs->second,
                            theirs->second / ours->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TIFFSetWarningHandler(nullptr);
    if (!MakePages()) {
        std::fprintf(stderr, "cannot make the benchmark pages (netpbm and libtiff-tools are needed)\n");
        return 1;
    }
    for (const char* resolution : RESOLUTIONS) {
        for (const char* coding : CODINGS) {
            const std::string page = std::string(resolution) + "-" + coding;
            const std::string path = PagePath(resolution, coding);
            benchmark::RegisterBenchmark(("LIBOpenImage/" + page).c_str(), LumetraOpenImage, path)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("libtiff/" + page).c_str(), LibtiffReadEncodedStrip, path)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
