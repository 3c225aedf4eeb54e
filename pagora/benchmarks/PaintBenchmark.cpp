// Frames per second of the viewer's painting: a 1000 x 800 viewport over a fine fax page (a
// typed letter with a halftone picture), at fit width and at 100 %, each frame scrolled on so
// that every band is built afresh through the library, as while the user scrolls. Frames per
// second are counted on the CPU time of the whole process (run it under `taskset -c 0` for
// one core), so other load on the machine does not count.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include "PageDocument.h"
#include "PageRenderer.h"

namespace {

const QSize VIEWPORT(1000, 800);
constexpr int SCROLL_ROWS = 37;

QString finePage;

void PaintFrames(benchmark::State& state, bool fitWidth)
{
    PageDocument document;
    if (document.Open(finePage) < 0) {
        state.SkipWithError("the fine page cannot be opened");
        return;
    }
    const PictureMetric& metric = document.Metric();
    PageRenderer renderer;
    const ZoomRatio zoom = fitWidth ? ZoomRatio{metric.width, VIEWPORT.width()} : ZoomRatio{1, 1};
    if (renderer.SetScale(document.Image(), metric, zoom) < 0) {
        state.SkipWithError("no scale");
        return;
    }
    QImage screen(VIEWPORT, QImage::Format_RGB32);
    const int scrollRange = std::max(1, renderer.ScaledSize().height() - VIEWPORT.height());
    int top = 0;
    for (auto _ : state) {
        QPainter painter(&screen);
        painter.fillRect(screen.rect(), Qt::darkGray);
        if (renderer.Paint(painter, QRect(QPoint(0, top), VIEWPORT), QPoint(0, 0)) < 0) {
            state.SkipWithError("painting failed");
            return;
        }
        top = (top + SCROLL_ROWS) % scrollRange;
    }
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PaintFitWidth(benchmark::State& state)
{
    PaintFrames(state, true);
}
BENCHMARK(BM_PaintFitWidth)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PaintActualSize(benchmark::State& state)
{
    PaintFrames(state, false);
}
BENCHMARK(BM_PaintActualSize)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir folder;
    if (QProcess::execute("bash", {LUMETRA_MAKE_FAX_PAGES, folder.path()}) != 0)
        return 1;
    finePage = folder.filePath("fine-g3.tif");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
