#include "PageView.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "PageDocument.h"

namespace {

// Fixed zooms are asked of the library as a ratio to this many image columns.
constexpr int32_t ZOOM_UNITS = 1000;

}

PageView::PageView(const PageDocument& document, QWidget* parent) : QAbstractScrollArea(parent), document(document)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(32);
    verticalScrollBar()->setSingleStep(32);
}

void PageView::PageChanged()
{
    UpdateScale();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
}

void PageView::SetZoomMode(ZoomMode newMode)
{
    if (newMode == ZoomMode::Fixed)
        fixedZoom = Zoom();
    mode = newMode;
    UpdateScale();
}

void PageView::SetZoom(double zoom)
{
    fixedZoom = std::clamp(zoom, SMALLEST_ZOOM, LARGEST_ZOOM);
    mode = ZoomMode::Fixed;
    UpdateScale();
}

void PageView::ZoomIn()
{
    SetZoom(Zoom() * ZOOM_STEP);
}

void PageView::ZoomOut()
{
    SetZoom(Zoom() / ZOOM_STEP);
}

double PageView::Zoom() const
{
    const ScaleSolution& across = renderer.Horizontal();
    if (!document.IsOpen() || across.ratio == 0)
        return mode == ZoomMode::Fixed ? fixedZoom : 1.0;
    return double(across.ratio & 0xFFFF) / double(across.ratio >> 16);
}

// The zoom the mode asks for, as image columns to screen columns. Fitting compares the page's
// width and its height (in image columns, through the resolutions) with the viewport.
ZoomRatio PageView::RatioForMode() const
{
    const PictureMetric& metric = document.Metric();
    const int32_t width = std::max(1, metric.boundsRight - metric.boundsLeft);
    const int32_t height = std::max(1, metric.boundsBottom - metric.boundsTop);
    const QSize room = maximumViewportSize() - QSize(verticalScrollBar()->sizeHint().width(), 0);
    switch (mode) {
    case ZoomMode::FitWidth:
        return {width, std::max(1, room.width())};
    case ZoomMode::FitPage: {
        const QSize whole = maximumViewportSize();
        const double heightInColumns = double(height) * std::max(1, metric.xDpi) / std::max(1, metric.yDpi);
        if (whole.width() * heightInColumns <= double(whole.height()) * width)
            return {width, std::max(1, whole.width())};
        return {int32_t(std::lround(heightInColumns)), std::max(1, whole.height())};
    }
    case ZoomMode::Fixed:
        break;
    }
    return {ZOOM_UNITS, std::max<int32_t>(1, int32_t(std::lround(fixedZoom * ZOOM_UNITS)))};
}

// Solves the scale for the mode; fitting steps the screen width down until the library's
// nearest exact scale fits, so no scroll bar appears for a fitted page.
void PageView::UpdateScale()
{
    if (!document.IsOpen()) {
        viewport()->update();
        return;
    }
    ZoomRatio ratio = RatioForMode();
    const QSize room = maximumViewportSize();
    const int32_t limit = mode == ZoomMode::FitWidth ? room.width() - verticalScrollBar()->sizeHint().width() : room.width();
    for (int tries = 0; tries < 64; ++tries) {
        if (renderer.SetScale(document.Image(), document.Metric(), ratio) < 0)
            break;
        const bool fits = renderer.ScaledSize().width() <= limit &&
                          (mode != ZoomMode::FitPage || renderer.ScaledSize().height() <= room.height());
        if (mode == ZoomMode::Fixed || fits || ratio.screenColumns <= 1)
            break;
        ratio.screenColumns -= std::max(1, ratio.screenColumns / 200);
    }
    const QSize page = renderer.ScaledSize();
    const QSize visible = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, page.width() - visible.width()));
    horizontalScrollBar()->setPageStep(visible.width());
    verticalScrollBar()->setRange(0, std::max(0, page.height() - visible.height()));
    verticalScrollBar()->setPageStep(visible.height());
    viewport()->update();
    emit ZoomChanged();
}

// Where the page's top left corner lies in the viewport: centred when narrower than it.
QPoint PageView::PageOrigin() const
{
    const QSize page = renderer.ScaledSize();
    const QSize visible = viewport()->size();
    const int x = page.width() < visible.width() ? (visible.width() - page.width()) / 2 : -horizontalScrollBar()->value();
    const int y = page.height() < visible.height() ? 0 : -verticalScrollBar()->value();
    return {x, y};
}

void PageView::paintEvent(QPaintEvent* event)
{
    if (!document.IsOpen())
        return;
    QPainter painter(viewport());
    const QPoint origin = PageOrigin();
    const QRect area = event->rect().translated(-origin);
    const QRect onPage = area & QRect(QPoint(0, 0), renderer.ScaledSize());
    if (onPage.isEmpty())
        return;
    paintResult = renderer.Paint(painter, onPage, onPage.topLeft() + origin);
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScale();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    const int steps = event->angleDelta().y();
    if (steps > 0)
        ZoomIn();
    else if (steps < 0)
        ZoomOut();
    event->accept();
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
}
