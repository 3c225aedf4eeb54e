// Decoding speed on real fax pages: LIBOpenImage against libtiff's TIFFOpen and
// TIFFReadEncodedStrip of every strip on the same file, side by side in one run. The pages (a
// typed letter with a dithered halftone picture, standard and fine) are rendered with netpbm
// and coded with tiffcp by make-fax-pages.sh when the benchmark starts; the MH page is written
// with libtiff, which tiffcp cannot be asked for. Before a page is timed, its rows are checked
// equal to libtiff's. The headline is the lone open: no other image is open, so every
// iteration sets the strip cache up and tears it down, as a viewer pays when it opens one file
// after another. The warm open keeps a second image open, so the cache outlives the iterations.
// After the run a table gives libtiff's time over each open's, and their geometric means.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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

// Opens and closes the page; with `warm`, a second image keeps the strip cache alive.
void LumetraOpenImage(benchmark::State& state, const std::string& path, bool warm)
{
    if (!DecodesLikeLibtiff(path)) {
        state.SkipWithError("LIBOpenImage decodes differently from libtiff");
        return;
    }
    PictureMetric keep = {};
    keep.bitsPerPixel = keep.planes = keep.width = keep.height = keep.stripRows = keep.stripCount = 1;
    keep.rowBytes = 2;
    const int32_t keeper = warm ? LIBCreateImage(&keep, 0) : 0;
    for (auto _ : state) {
        const int32_t handle = LIBOpenImage(reinterpret_cast<FileRef>(path.c_str()), 0, 0, nullptr, 0);
        if (handle <= 0) {
            state.SkipWithError("LIBOpenImage failed");
            break;
        }
        LIBCloseImage(handle);
    }
    if (warm) {
        LIBCloseImage(keeper);
    }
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

// The console output, and then one line per page: libtiff's CPU time over the lone and the
// warm LIBOpenImage's, each the best of its repetitions (--benchmark_repetitions), which other
// work on the machine disturbs least; and the geometric mean of each ratio.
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
                const size_t end = name.find('/', slash + 1);
                double& best = times[name.substr(slash + 1, end - slash - 1)][name.substr(0, slash)];
                best = best > 0 ? std::min(best, run.GetAdjustedCPUTime()) : run.GetAdjustedCPUTime();
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-18s %9s %9s %10s %11s %11s\n", "page", "lone us", "warm us", "libtiff us", "lone ratio",
                    "warm ratio");
        double lonePower = 0, warmPower = 0;
        int pages = 0;
        for (const auto& [page, byReader] : times) {
            const double lone = Find(byReader, "LIBOpenImage-lone");
            const double warm = Find(byReader, "LIBOpenImage-warm");
            const double theirs = Find(byReader, "libtiff");
            if (lone > 0 && warm > 0 && theirs > 0) {
                std::printf("%-18s %9.0f %9.0f %10.0f %10.2fx %10.2fx\n", page.c_str(), lone, warm, theirs,
                            theirs / lone, theirs / warm);
                lonePower += std::log(theirs / lone);
                warmPower += std::log(theirs / warm);
                ++pages;
            }
        }
        if (pages > 0) {
            std::printf("%-18s %9s %9s %10s %10.2fx %10.2fx\n", "geometric mean", "", "", "",
                        std::exp(lonePower / pages), std::exp(warmPower / pages));
        }
    }

private:
    static double Find(const std::map<std::string, double>& byReader, const std::string& reader)
    {
        const auto found = byReader.find(reader);
        return found == byReader.end() ? 0 : found->second;
    }

    std::map<std::string, std::map<std::string, double>> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    TIFFSetWarningHandler(nullptr);
    LIBSetCacheSize(1024, 0, 0); // a viewer's pool: 64 blocks, more than a fine page's strips
    if (!MakePages()) {
        std::fprintf(stderr, "cannot make the benchmark pages (netpbm and libtiff-tools are needed)\n");
        return 1;
    }
    for (const char* resolution : RESOLUTIONS) {
        for (const char* coding : CODINGS) {
            const std::string page = std::string(resolution) + "-" + coding;
            const std::string path = PagePath(resolution, coding);
            benchmark::RegisterBenchmark(("LIBOpenImage-lone/" + page).c_str(), LumetraOpenImage, path, false)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("LIBOpenImage-warm/" + page).c_str(), LumetraOpenImage, path, true)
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
