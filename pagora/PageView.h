// The scrolling view of a document's pages, one below the other: keeps the zoom and the scroll
// position, follows which page is on show, and paints the visible parts of the pages through
// a PageRenderer each.
#pragma once

#include <QAbstractScrollArea>

#include <vector>

#include "PageRenderer.h"

class PageDocument;

enum class ZoomMode { FitWidth, FitPage, Fixed };

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(PageDocument& document, QWidget* parent = nullptr);

    // Lays out the pages of a document just opened (or closed), at the top of its first page.
    void DocumentChanged();
    // Lays out the pages again after the page on show was turned, keeping the place in view.
    void PageTurned();
    // Scrolls so that the page's top is at the top of the view, and makes it the page on show.
    void ScrollToPage(int32_t page);
    // Scrolls down (1) or up (-1) by a screenful, across page borders.
    void ScrollByScreen(int direction);

    void SetZoomMode(ZoomMode mode);
    // Fixed zoom: screen pixels per image column (1 is 100 %).
    void SetZoom(double zoom);
    // The next step of ZOOM_LADDER above or below the zoom in effect.
    void ZoomIn();
    void ZoomOut();
    ZoomMode Mode() const { return mode; }
    // The zoom in effect, in screen pixels per image column.
    double Zoom() const;
    // The renderer of a page, or of the page on show.
    const PageRenderer& Renderer(int32_t page) const { return renderers[size_t(page)]; }
    const PageRenderer& Renderer() const;
    // Where a page lies in the viewport, in viewport pixels.
    QRect PageRect(int32_t page) const;
    // The page on show: the one scrolled to, or else the one that fills most of the view.
    int32_t PageOnShow() const { return pageOnShow; }
    // The last library failure while painting (0 when none).
    int32_t PaintResult() const { return paintResult; }

    static constexpr double ZOOM_LADDER[] = {0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 4.0};
    static constexpr double SMALLEST_ZOOM = 0.25;
    static constexpr double LARGEST_ZOOM = 4.0;
    // Screen pixels between two pages.
    static constexpr int PAGE_GAP = 12;

signals:
    void ZoomChanged();
    // Scrolling brought another page on show.
    void PageOnShowChanged(int32_t page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void UpdateScale();
    void SolveScales();
    void UpdateScrollBars();
    ZoomRatio RatioForMode(int32_t page) const;
    int32_t PageFillingMostOfView() const;
    bool MakeVisibleImages(const QRect& area);
    int ContentWidth() const;

    PageDocument& document;
    std::vector<PageRenderer> renderers; // one per page
    std::vector<int> pageTops;           // each page's top in the laid-out pages
    int contentHeight = 0;
    ZoomMode mode = ZoomMode::FitWidth;
    double fixedZoom = 1.0;
    int32_t pageOnShow = 0;
    bool placing = false; // scrolling to a page, which is then on show whatever fills the view
    QPoint dragFrom;
    QPoint dragScroll;
    int32_t paintResult = 0;
};
