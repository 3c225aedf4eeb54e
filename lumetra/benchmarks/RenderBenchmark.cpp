// Rendering speed on a fine fax page (1728 x 2200): a quarter turn clockwise with
// LIBRotateImage against netpbm's pamflip -r270 on the same page as PBM (the whole pamflip
// process is timed, as a viewer would run it; its processor time is reported too, since the
// wall clock of a busy machine says little), and the display rows of the whole page at 1:1,
// 1:2 and 1:3 with LIBConstructBitmap, in bands of 128 rows. Before the turn is timed, its
// rows are checked equal to pamflip's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "lumetra.h"

extern char** environ;

namespace {

constexpr int32_t WIDTH = 1728;
constexpr int32_t HEIGHT = 2200;
constexpr int32_t ROW_BYTES = WIDTH / 8;
constexpr int32_t BAND_ROWS = 128;

// A page that looks like typed text: lines of letter-sized strokes with gaps, and margins.
const std::vector<uint8_t>& TextPage()
{
    static const std::vector<uint8_t> bits = [] {
        std::vector<uint8_t> page(size_t(ROW_BYTES) * HEIGHT, 0);
        uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1664525u + 1013904223u;
            return state >> 8;
        };
        const int32_t lineHeight = HEIGHT / 50;
        for (int32_t row = HEIGHT / 20; row < HEIGHT; ++row) {
            if (row % lineHeight >= lineHeight * 2 / 3)
                continue;
            uint8_t* out = page.data() + size_t(row) * ROW_BYTES;
            for (int32_t x = 150; x < WIDTH - 150;) {
                for (int32_t end = x + int32_t(next() % 4) + 2; x < end; ++x)
                    out[x / 8] |= uint8_t(0x80 >> (x % 8));
                x += int32_t(next() % 14) + 2;
            }
        }
        return page;
    }();
    return bits;
}

std::string TempPath(const char* name)
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder ? folder : "/tmp") + "/" + name;
}

const std::string& PagePbm()
{
    static const std::string path = [] {
        std::string file = TempPath("lumetra-bench-fine.pbm");
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "P4\n" << WIDTH << " " << HEIGHT << "\n";
        out.write(reinterpret_cast<const char*>(TextPage().data()), std::streamsize(TextPage().size()));
        return file;
    }();
    return path;
}

// The page as a lumetra image made with LIBCreateImage, with a cache of `cacheKb`.
int32_t OpenPage(int32_t cacheKb)
{
    LIBSetCacheSize(cacheKb, 0, 0);
    PictureMetric metric = {};
    metric.bitsPerPixel = 1;
    metric.planes = 1;
    metric.xDpi = 204;
    metric.yDpi = 196;
    metric.width = WIDTH;
    metric.height = HEIGHT;
    metric.rowBytes = ROW_BYTES;
    metric.stripRows = STRIP_BLOCK_SIZE / ROW_BYTES / 16 * 16;
    metric.stripCount = (HEIGHT + metric.stripRows - 1) / metric.stripRows;
    metric.boundsRight = WIDTH;
    metric.boundsBottom = HEIGHT;
    int32_t handle = LIBCreateImage(&metric, 0);
    for (int32_t strip = 0; handle > 0 && strip < metric.stripCount; ++strip) {
        auto* block = reinterpret_cast<uint8_t*>(LIBLockImageStrip(handle, strip, 0));
        int32_t rows = std::min(metric.stripRows, HEIGHT - strip * metric.stripRows);
        std::memset(block, 0, STRIP_BLOCK_SIZE);
        std::memcpy(block, TextPage().data() + size_t(strip) * metric.stripRows * ROW_BYTES, size_t(rows) * ROW_BYTES);
        LIBContaminateImageStrip(handle, strip, 0);
        LIBUnloadImageStrip(handle, strip, 0);
    }
    return handle;
}

// Runs pamflip with `turn` on the page, its output going to `output`; true when it succeeds.
bool RunPamflip(const char* turn, const char* output)
{
    char program[] = "pamflip";
    const std::string& input = PagePbm();
    char* argv[] = {program, const_cast<char*>(turn), const_cast<char*>(input.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    int started = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The page as pamflip turns it a quarter clockwise: WIDTH rows of HEIGHT pixels, packed as
// in a PBM file. Empty when pamflip fails.
const std::vector<uint8_t>& PamflipRows()
{
    static const std::vector<uint8_t> rows = [] {
        const std::string output = TempPath("lumetra-bench-turned.pbm");
        if (!RunPamflip("-r270", output.c_str()))
            return std::vector<uint8_t>();
        std::ifstream in(output, std::ios::binary);
        std::string magic;
        int32_t width = 0;
        int32_t height = 0;
        in >> magic >> width >> height;
        in.get();
        std::vector<uint8_t> bits(size_t(WIDTH) * ((HEIGHT + 7) / 8));
        in.read(reinterpret_cast<char*>(bits.data()), std::streamsize(bits.size()));
        return magic == "P4" && width == HEIGHT && height == WIDTH && in ? bits : std::vector<uint8_t>();
    }();
    return rows;
}

int Pixel(const uint8_t* row, int64_t x)
{
    return (row[x / 8] >> (7 - x % 8)) & 1;
}

// Whether the turned image holds pamflip's rows inside its bounds.
bool TurnsLikePamflip(int32_t turned)
{
    const std::vector<uint8_t>& expected = PamflipRows();
    PictureMetric metric = {};
    if (expected.empty() || LIBGetImageMetric(turned, &metric) != 1 ||
        metric.boundsRight - metric.boundsLeft != HEIGHT || metric.boundsBottom - metric.boundsTop != WIDTH)
        return false;
    const size_t expectedRowBytes = (HEIGHT + 7) / 8;
    bool same = true;
    for (int32_t y = 0; y < WIDTH && same; ++y) {
        const int32_t row = metric.boundsTop + y;
        const intptr_t strip = LIBLockImageStrip(turned, row / metric.stripRows, 0);
        if (strip <= 0)
            return false;
        const auto* ours = reinterpret_cast<const uint8_t*>(strip) + size_t(row % metric.stripRows) * metric.rowBytes;
        const uint8_t* theirs = expected.data() + size_t(y) * expectedRowBytes;
        for (int32_t x = 0; x < HEIGHT && same; ++x)
            same = Pixel(ours, metric.boundsLeft + x) == Pixel(theirs, x);
        LIBUnlockImageStrip(turned, row / metric.stripRows, 0);
        LIBUnloadImageStrip(turned, row / metric.stripRows, 0);
    }
    return same;
}

void BM_QuarterTurn_Lumetra(benchmark::State& state)
{
    int32_t handle = OpenPage(int32_t(state.range(0)));
    if (handle <= 0) {
        state.SkipWithError("cannot make the page");
        return;
    }
    const int32_t checked = LIBRotateImage(handle, REORIENT_ROTATE, nullptr, nullptr, 0);
    const bool same = checked > 0 && TurnsLikePamflip(checked);
    LIBCloseImage(checked);
    if (!same) {
        state.SkipWithError("the turned rows differ from pamflip's");
        LIBCloseImage(handle);
        return;
    }
    for (auto _ : state) {
        int32_t turned = LIBRotateImage(handle, REORIENT_ROTATE, nullptr, nullptr, 0);
        if (turned <= 0) {
            state.SkipWithError("rotation failed");
            break;
        }
        LIBCloseImage(turned);
    }
    LIBCloseImage(handle);
}
BENCHMARK(BM_QuarterTurn_Lumetra)->Arg(0)->Arg(1024)->ArgName("cacheKb")->Unit(benchmark::kMillisecond)->UseRealTime();

double ChildProcessorSeconds()
{
    rusage usage = {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_QuarterTurn_Pamflip(benchmark::State& state)
{
    const double childStart = ChildProcessorSeconds();
    for (auto _ : state) {
        if (!RunPamflip("-r270", "/dev/null")) {
            state.SkipWithError("pamflip failed");
            break;
        }
    }
    state.counters["pamflip_cpu_ms"] =
        benchmark::Counter((ChildProcessorSeconds() - childStart) * 1e3 / double(state.iterations()));
}
BENCHMARK(BM_QuarterTurn_Pamflip)->Unit(benchmark::kMillisecond)->UseRealTime();

// The display rows of the whole page at 1:N on both axes, band by band.
void BM_DisplayRows(benchmark::State& state)
{
    const int32_t reduction = int32_t(state.range(0));
    int32_t handle = OpenPage(1024);
    ScaleSolution scale;
    if (handle <= 0 || LIBMapSolve(uint32_t(reduction) << 16 | 1u, &scale) != 1) {
        state.SkipWithError("cannot set up");
        return;
    }
    uint8_t table[256];
    if (scale.method == SCALE_MERGE)
        ConstructReductionTable(table, scale.step, 0x55);
    LumetraRect area = {0, 0, WIDTH, HEIGHT};
    LIBMapRect(&area, scale.ratio, scale.ratio);
    LumetraBitmap bitmap = {0, area.right, BAND_ROWS, (area.right + 15) / 16 * 2, 1, 1, nullptr};
    std::vector<uint8_t> bits(size_t(bitmap.bmHeight) * bitmap.bmWidthBytes);
    int64_t rows = 0;
    for (auto _ : state) {
        for (int32_t top = 0; top < area.bottom; top += BAND_ROWS) {
            LumetraRect clip = {0, top, area.right, top + BAND_ROWS};
            LumetraRect source = {0, 0, WIDTH, HEIGHT};
            int32_t written = LIBConstructBitmap(handle, &scale, &scale, bits.data(), &bitmap, &clip, &source, table);
            if (written < 0) {
                state.SkipWithError("construction failed");
                break;
            }
            rows += written;
        }
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    LIBCloseImage(handle);
}
BENCHMARK(BM_DisplayRows)->Arg(1)->Arg(2)->Arg(3)->ArgName("reduction")->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
