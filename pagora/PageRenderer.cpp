#include "PageRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Rule bytes of the reduction table: every pixel of a merged group folded with OR (or AND,
// when a set bit is white), so a group with any black pixel stays black and thin strokes
// survive the reduction.
constexpr uint32_t FOLD_OR = 0x55;
constexpr uint32_t FOLD_AND = 0xFF;

uint32_t Source(uint32_t ratio)
{
    return ratio >> 16;
}

uint32_t Destination(uint32_t ratio)
{
    return ratio & 0xFFFFu;
}

// A ratio of two positive numbers reduced to fit the 16-bit words of a library ratio.
uint32_t RatioOf(int64_t source, int64_t destination)
{
    const int64_t divisor = std::gcd(source, destination);
    source /= divisor;
    destination /= divisor;
    while (source > 0xFFFF || destination > 0xFFFF) {
        source = (source + 1) / 2;
        destination = (destination + 1) / 2;
    }
    return LUMETRA_RATIO(std::max<int64_t>(source, 1), std::max<int64_t>(destination, 1));
}

double ScaleOf(uint32_t ratio)
{
    return double(ratio & 0xFFFFu) / double(ratio >> 16);
}

// The library's exact scale closest to `request`: the scale it finds for the request itself
// may be off by a percent or two, so requests with small source units are tried as well.
int32_t SolveClosest(uint32_t request, ScaleSolution& best)
{
    const double wanted = ScaleOf(request);
    int32_t found = LIBMapSolve(request, &best);
    for (int32_t source = 1; source <= 64; ++source) {
        const double destination = std::round(wanted * source);
        if (destination < 1 || destination > 0xFFFF)
            continue;
        ScaleSolution candidate = {};
        if (LIBMapSolve(LUMETRA_RATIO(source, uint32_t(destination)), &candidate) < 0)
            continue;
        if (found < 0 || std::abs(ScaleOf(candidate.ratio) - wanted) < std::abs(ScaleOf(best.ratio) - wanted)) {
            best = candidate;
            found = 1;
        }
    }
    return found;
}

int64_t DivideUp(int64_t value, int64_t divisor)
{
    return (value + divisor - 1) / divisor;
}

}

int32_t PageRenderer::SetScale(int32_t newImage, const PictureMetric& newMetric, ZoomRatio zoom)
{
    ScaleSolution across = {};
    ScaleSolution down = {};
    const int32_t xDpi = newMetric.xDpi > 0 ? newMetric.xDpi : 1;
    const int32_t yDpi = newMetric.yDpi > 0 ? newMetric.yDpi : xDpi;
    int32_t solved = LIBMapSolve(RatioOf(zoom.imageColumns, zoom.screenColumns), &across);
    if (solved >= 0)
        solved = SolveClosest(RatioOf(int64_t(Source(across.ratio)) * yDpi, int64_t(Destination(across.ratio)) * xDpi), down);
    if (solved < 0)
        return solved;

    image = newImage;
    metric = newMetric;
    horizontal = across;
    vertical = down;
    if (horizontal.method == SCALE_MERGE)
        ConstructReductionTable(reductionTable.data(), horizontal.step, metric.whiteIsOne ? FOLD_AND : FOLD_OR);

    const int32_t width = metric.boundsRight - metric.boundsLeft;
    LumetraRect page = {0, metric.boundsTop, width, metric.boundsBottom};
    LIBMapRect(&page, horizontal.ratio, vertical.ratio);
    scaledTop = page.top;
    scaledSize = width > 0 && page.bottom > scaledTop ? QSize(page.right, page.bottom - scaledTop) : QSize();
    return 0;
}

QImage PageRenderer::RenderBand(const QRect& wanted, int32_t* result)
{
    const QRect area = wanted & QRect(QPoint(0, 0), scaledSize);
    int firstColumn = 0;
    const int32_t built = area.isEmpty() ? 0 : ConstructBand(area, firstColumn);
    if (result)
        *result = built;
    if (built < 0 || area.isEmpty())
        return {};
    return band.copy(QRect(area.left() - firstColumn, 0, area.width(), area.height()));
}

int32_t PageRenderer::ConstructBand(const QRect& area, int& firstColumn)
{
    if (image <= 0)
        return LIB_ERR_ARGUMENT;
    const int64_t sourceUnitsX = Source(horizontal.ratio), screenUnitsX = Destination(horizontal.ratio);
    const int64_t sourceUnitsY = Source(vertical.ratio), screenUnitsY = Destination(vertical.ratio);

    // Rows restart the scale pattern at the first source column, so the band starts on a
    // whole pattern period: its columns are then exactly those of the whole page's rows.
    const int64_t periods = area.left() / screenUnitsX;
    firstColumn = int(periods * screenUnitsX);
    LumetraRect source;
    source.left = int32_t(metric.boundsLeft + periods * sourceUnitsX);
    source.right = int32_t(std::min<int64_t>(metric.boundsRight,
                                             metric.boundsLeft + DivideUp(int64_t(area.right() + 1) * sourceUnitsX, screenUnitsX) + sourceUnitsX));

    // Rows: the first source row that lands on the band's first scaled row (reducing), or
    // the row whose copies cover it (enlarging).
    LumetraRect clip = {0, int32_t(scaledTop + area.top()), 0, int32_t(scaledTop + area.bottom() + 1)};
    const int64_t top = vertical.method >= SCALE_DUPLICATE ? int64_t(clip.top) * sourceUnitsY / screenUnitsY
                                                          : DivideUp(int64_t(clip.top) * sourceUnitsY, screenUnitsY);
    source.top = int32_t(std::max<int64_t>(metric.boundsTop, top));
    source.bottom = int32_t(std::min<int64_t>(metric.boundsBottom, DivideUp(int64_t(clip.bottom) * sourceUnitsY, screenUnitsY) + 1));

    // Room for the row the converter writes: a partial pattern period may run a little past
    // the average length.
    const int64_t producedColumns = DivideUp(int64_t(source.right - source.left) * screenUnitsX, sourceUnitsX) + screenUnitsX + 16;
    const QSize bandSize(int(producedColumns), area.height());
    if (band.width() < bandSize.width() || band.height() < bandSize.height()) {
        band = QImage(bandSize, QImage::Format_Mono);
        if (band.isNull())
            return LIB_ERR_MEMORY;
    }
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    band.setColorTable(metric.whiteIsOne ? QList<QRgb>{black, white} : QList<QRgb>{white, black});
    band.fill(metric.whiteIsOne ? 1 : 0);

    LumetraBitmap bitmap = {};
    bitmap.bmHeight = area.height();
    bitmap.bmWidthBytes = int32_t(band.bytesPerLine());
    bitmap.bmPlanes = 1;
    bitmap.bmBitsPixel = 1;
    const int32_t rows = LIBConstructBitmap(image, &horizontal, &vertical, band.bits(), &bitmap, &clip, &source,
                                            reductionTable.data());
    return rows < 0 ? rows : 0;
}

int32_t PageRenderer::Paint(QPainter& painter, const QRect& wanted, QPoint at)
{
    const QRect area = wanted & QRect(QPoint(0, 0), scaledSize);
    for (int top = area.top(); top <= area.bottom(); top += BAND_ROWS) {
        const QRect bandArea(area.left(), top, area.width(), std::min(BAND_ROWS, area.bottom() + 1 - top));
        int firstColumn = 0;
        const int32_t built = ConstructBand(bandArea, firstColumn);
        if (built < 0)
            return built;
        painter.drawImage(at + (bandArea.topLeft() - area.topLeft()), band,
                          QRect(bandArea.left() - firstColumn, 0, bandArea.width(), bandArea.height()));
    }
    return 0;
}
