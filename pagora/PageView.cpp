/*
 * Shows every page of a PageDocument in one vertical scroll area. UpdateScale is the central step:
 * SolveScales gives each page a PageRenderer, the scaled pages are stacked with PAGE_GAP between
 * them into pageTops and contentHeight, the scroll bars are sized, and the share of the page on
 * show that was above the view's top is restored. Painting first makes the visible pages' images
 * and lays out again if their metrics differ from those laid out, then hands each visible part to
 * its page's renderer. Scrolling makes the page covering most rows the page on show, except while
 * placing is set around scrolling done by code.
 */
#include "PageView.h"

#include <QMouseEvent>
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

// Never below 1, so ratios built from it never hold zero, even for empty or inverted bounds.
int32_t Width(const PictureMetric& metric)
{
    return std::max(1, metric.boundsRight - metric.boundsLeft);
}

int32_t Height(const PictureMetric& metric)
{
    return std::max(1, metric.boundsBottom - metric.boundsTop);
}

}

PageView::PageView(PageDocument& document, QWidget* parent) : QAbstractScrollArea(parent), document(document)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    horizontalScrollBar()->setSingleStep(32);
    verticalScrollBar()->setSingleStep(32);
}

void PageView::DocumentChanged()
{
    // Reset before UpdateScale, so the place kept is on page 0 rather than an index from the
    // document shown before.
    pageOnShow = 0;
    UpdateScale();
    // Puts page 0's top exactly at the view's top, replacing the share UpdateScale carried over.
    ScrollToPage(0);
    horizontalScrollBar()->setValue(0);
}

void PageView::PageTurned()
{
    UpdateScale();
}

const PageRenderer& PageView::Renderer() const
{
    static const PageRenderer none;
    // With no renderers (closed document or no layout yet) a default renderer is returned;
    // otherwise pageOnShow is held to the last renderer.
    return renderers.empty() ? none : renderers[size_t(std::min<size_t>(size_t(pageOnShow), renderers.size() - 1))];
}

void PageView::ScrollToPage(int32_t page)
{
    if (page < 0 || size_t(page) >= pageTops.size())
        return;
    // placing stops scrollContentsBy from replacing the chosen page with the one that fills most
    // of the view.
    placing = true;
    verticalScrollBar()->setValue(pageTops[size_t(page)]);
    placing = false;
    pageOnShow = page;
    viewport()->update();
}

void PageView::ScrollByScreen(int direction)
{
    // A screenful is the viewport height less a tenth (integer division), so part of the last view
    // stays visible; e.g. 600 rows scroll by 540.
    const int screen = std::max(1, viewport()->height() - viewport()->height() / 10);
    verticalScrollBar()->setValue(verticalScrollBar()->value() + direction * screen);
}

void PageView::SetZoomMode(ZoomMode newMode)
{
    // Entering Fixed keeps the zoom in effect, so a fitted scale carries over instead of an older
    // fixed zoom.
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

// A step counts only when it changes the zoom by more than the library's nearest exact scale
// may differ from it.
void PageView::ZoomIn()
{
    const double now = Zoom();
    // E.g. a solved zoom of 0.995 needs a step above 1.0149, so 1.0 is skipped and 1.5 is taken;
    // at the top step nothing is found and the zoom stays.
    for (double step : ZOOM_LADDER)
        if (step > now * 1.02) {
            SetZoom(step);
            return;
        }
}

void PageView::ZoomOut()
{
    const double now = Zoom();
    for (auto step = std::rbegin(ZOOM_LADDER); step != std::rend(ZOOM_LADDER); ++step)
        if (*step < now / 1.02) {
            SetZoom(*step);
            return;
        }
}

double PageView::Zoom() const
{
    const ScaleSolution& across = Renderer().Horizontal();
    if (!document.IsOpen() || across.ratio == 0)
        return mode == ZoomMode::Fixed ? fixedZoom : 1.0;
    // The solved ratio holds image columns in the high 16 bits and screen columns in the low 16,
    // so the zoom is low over high; e.g. 0x00020003 gives 3 / 2 = 1.5. A ratio of 0 means no scale
    // was solved.
    return double(across.ratio & 0xFFFF) / double(across.ratio >> 16);
}

// The zoom the mode asks for, as image columns to screen columns, for `page`. Fitting compares
// the page's width and its height (in image columns, through the resolutions) with the viewport.
ZoomRatio PageView::RatioForMode(int32_t page) const
{
    const PictureMetric& metric = document.PageMetric(page);
    const int32_t width = Width(metric);
    // maximumViewportSize has no scroll bars; the vertical bar's width is always taken off, so a
    // fitted page leaves room for it.
    const QSize room = maximumViewportSize() - QSize(verticalScrollBar()->sizeHint().width(), 0);
    switch (mode) {
    case ZoomMode::FitWidth:
        return {width, std::max(1, room.width())};
    case ZoomMode::FitPage: {
        // Rows become image columns through the resolutions: 2200 rows at 200 by 100 dpi are 2200
        // × 200 / 100 = 4400 columns.
        const double heightInColumns = double(Height(metric)) * std::max(1, metric.xDpi) / std::max(1, metric.yDpi);
        // Cross-multiplied comparison of the two shapes: when the page is no taller for its width
        // than the room, the width limits; otherwise its height in columns maps onto the room's
        // height.
        if (room.width() * heightInColumns <= double(room.height()) * width)
            return {width, std::max(1, room.width())};
        return {int32_t(std::lround(heightInColumns)), std::max(1, room.height())};
    }
    case ZoomMode::Fixed:
        break;
    }
    // E.g. a fixed zoom of 1.5 asks for 1000 image columns to 1500 screen columns.
    return {ZOOM_UNITS, std::max<int32_t>(1, int32_t(std::lround(fixedZoom * ZOOM_UNITS)))};
}

// One scale across for every page: fitting the width fits the widest page, fitting the page
// fits the page on show; the width is stepped down until the library's nearest exact scale
// fits, so that no scroll bar appears for a fitted page. Rows follow each page's resolutions.
void PageView::SolveScales()
{
    const int32_t count = document.PageCount();
    renderers.assign(size_t(count), PageRenderer());
    int32_t reference = std::min(pageOnShow, count - 1);
    // Only FitPage fits the page on show; the other modes take the widest page, and of equal
    // widths the earliest.
    if (mode != ZoomMode::FitPage)
        for (int32_t page = 0; page < count; ++page)
            if (Width(document.PageMetric(page)) > Width(document.PageMetric(reference)))
                reference = page;
    ZoomRatio ratio = RatioForMode(reference);
    const QSize room = maximumViewportSize() - QSize(verticalScrollBar()->sizeHint().width(), 0);
    PageRenderer& fitted = renderers[size_t(reference)];
    // Each try lowers the screen columns by a two-hundredth, at least 1 (1200, 1194, 1188 …), for
    // at most 64 tries; Fixed takes the first solution, and a failed SetScale stops the loop.
    for (int tries = 0; tries < 64; ++tries) {
        if (fitted.SetScale(0, document.PageMetric(reference), ratio) < 0)
            break;
        const bool fits = fitted.ScaledSize().width() <= room.width() &&
                          (mode != ZoomMode::FitPage || fitted.ScaledSize().height() <= room.height());
        if (mode == ZoomMode::Fixed || fits || ratio.screenColumns <= 1)
            break;
        ratio.screenColumns -= std::max(1, ratio.screenColumns / 200);
    }
    const uint32_t across = fitted.Horizontal().ratio;
    // The reference's exact solution is passed to every other page, so all pages share the same
    // horizontal scale; when none was solved the asked ratio is used.
    const ZoomRatio solved = {int32_t(across >> 16), int32_t(across & 0xFFFF)};
    for (int32_t page = 0; page < count; ++page)
        if (page != reference)
            renderers[size_t(page)].SetScale(0, document.PageMetric(page), across == 0 ? ratio : solved);
}

// Solves the scales and lays the pages out one below the other, keeping the place in view:
// the same share of the same page stays at the top.
void PageView::UpdateScale()
{
    if (!document.IsOpen()) {
        renderers.clear();
        pageTops.clear();
        contentHeight = 0;
        UpdateScrollBars();
        viewport()->update();
        return;
    }
    // share is how far the view's top lies into the page on show: top at 1000, scroll at 1250 and
    // height 1000 give 0.25, and the same quarter is restored at the new height.
    const int32_t kept = std::clamp<int32_t>(pageOnShow, 0, document.PageCount() - 1);
    double share = 0;
    if (size_t(kept) < pageTops.size() && size_t(kept) < renderers.size())
        share = double(verticalScrollBar()->value() - pageTops[size_t(kept)]) / std::max(1, renderers[size_t(kept)].ScaledSize().height());

    SolveScales();
    pageTops.clear();
    int top = 0;
    for (const PageRenderer& page : renderers) {
        pageTops.push_back(top);
        top += page.ScaledSize().height() + PAGE_GAP;
    }
    // The last page has no gap after it.
    contentHeight = top - PAGE_GAP;
    UpdateScrollBars();
    placing = true;
    verticalScrollBar()->setValue(pageTops[size_t(kept)] + int(std::lround(share * renderers[size_t(kept)].ScaledSize().height())));
    placing = false;
    pageOnShow = kept;
    viewport()->update();
    emit ZoomChanged();
}

int PageView::ContentWidth() const
{
    int width = 0;
    for (const PageRenderer& page : renderers)
        width = std::max(width, page.ScaledSize().width());
    return width;
}

void PageView::UpdateScrollBars()
{
    const QSize visible = viewport()->size();
    // Each range is the content beyond the viewport, never negative.
    horizontalScrollBar()->setRange(0, std::max(0, ContentWidth() - visible.width()));
    horizontalScrollBar()->setPageStep(visible.width());
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - visible.height()));
    verticalScrollBar()->setPageStep(visible.height());
}

// Pages narrower than the view stand in its middle.
QRect PageView::PageRect(int32_t page) const
{
    if (page < 0 || size_t(page) >= pageTops.size())
        return {};
    const QSize size = renderers[size_t(page)].ScaledSize();
    // Pages are centred in the widest page or the viewport, whichever is wider, then shifted by
    // the horizontal scroll.
    const int across = std::max(ContentWidth(), viewport()->width());
    return {QPoint((across - size.width()) / 2 - horizontalScrollBar()->value(), pageTops[size_t(page)] - verticalScrollBar()->value()), size};
}

int32_t PageView::PageFillingMostOfView() const
{
    const QRect view = viewport()->rect();
    int32_t best = pageOnShow;
    int bestRows = -1;
    for (int32_t page = 0; size_t(page) < pageTops.size(); ++page) {
        const QRect shown = PageRect(page);
        // Tops only grow with the page index, so the first page below the view ends the search.
        if (shown.top() > view.bottom())
            break;
        // Rows of the page inside the view, bottoms inclusive; 0 when they do not overlap, and a
        // tie keeps the earlier page since only a greater count wins.
        const int rows = std::max(0, std::min(shown.bottom(), view.bottom()) - std::max(shown.top(), view.top()) + 1);
        if (rows > bestRows) {
            best = page;
            bestRows = rows;
        }
    }
    return best;
}

// Makes the images of the pages in `area`; true when an image's metric differs from what the
// layout took from the file (the library corrects some resolutions as it makes the image).
bool PageView::MakeVisibleImages(const QRect& area)
{
    bool changed = false;
    for (int32_t page = 0; size_t(page) < pageTops.size(); ++page) {
        const QRect shown = PageRect(page);
        if (shown.top() > area.bottom())
            break;
        if (!shown.intersects(area) || document.PageImage(page) < 0)
            continue;
        const PictureMetric& laid = renderers[size_t(page)].Metric();
        const PictureMetric& made = document.PageMetric(page);
        // Compared with the metric the renderer's scale was set for, not with the layout's sizes.
        changed = changed || laid.xDpi != made.xDpi || laid.yDpi != made.yDpi || laid.boundsLeft != made.boundsLeft ||
                  laid.boundsTop != made.boundsTop || laid.boundsRight != made.boundsRight || laid.boundsBottom != made.boundsBottom;
    }
    return changed;
}

void PageView::paintEvent(QPaintEvent* event)
{
    if (!document.IsOpen())
        return;
    // Laying out again before painting lets this paint use the corrected sizes.
    if (MakeVisibleImages(event->rect()))
        UpdateScale();
    QPainter painter(viewport());
    // Cleared on each paint, so it tells only the latest paint's failure.
    paintResult = 0;
    for (int32_t page = 0; size_t(page) < pageTops.size(); ++page) {
        const QRect shown = PageRect(page);
        const QRect visible = shown & event->rect();
        if (shown.top() > event->rect().bottom())
            break;
        if (visible.isEmpty())
            continue;
        const int32_t image = document.PageImage(page);
        if (image < 0) {
            paintResult = image;
            continue;
        }
        PageRenderer& renderer = renderers[size_t(page)];
        // The handle is set again on each paint, as the page's image may have been made anew.
        renderer.SetImage(image);
        // The visible part is moved into page coordinates by the page's top-left, then painted at
        // its viewport place.
        const int32_t painted = renderer.Paint(painter, visible.translated(-shown.topLeft()), visible.topLeft());
        if (painted < 0)
            paintResult = painted;
    }
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The fit modes depend on the viewport size, so every resize solves the scales again.
    UpdateScale();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // Only the sign counts: one ladder step per event, whatever the wheel's angle.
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
    // The update above still runs while placing; only the page on show is left alone.
    if (placing)
        return;
    const int32_t filling = PageFillingMostOfView();
    if (filling != pageOnShow) {
        pageOnShow = filling;
        emit PageOnShowChanged(filling);
    }
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !document.IsOpen()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    dragFrom = event->position().toPoint();
    // Dragging keeps the press point and the scroll values at that moment; each move sets the
    // scroll from them so the page follows the pointer.
    dragScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    viewport()->setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !document.IsOpen()) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    const QPoint moved = event->position().toPoint() - dragFrom;
    horizontalScrollBar()->setValue(dragScroll.x() - moved.x());
    verticalScrollBar()->setValue(dragScroll.y() - moved.y());
    event->accept();
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    // The hand cursor is reset on any button's release.
    viewport()->unsetCursor();
    QAbstractScrollArea::mouseReleaseEvent(event);
}
