// The scrolling view of the page on show: keeps the zoom and the scroll position and paints
// the visible part of the page through a PageRenderer.
#pragma once

#include <QAbstractScrollArea>

#include "PageRenderer.h"

class PageDocument;

enum class ZoomMode { FitWidth, FitPage, Fixed };

class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(const PageDocument& document, QWidget* parent = nullptr);

    // Takes up the document's page after it was opened, changed or turned.
    void PageChanged();

    void SetZoomMode(ZoomMode mode);
    // Fixed zoom: screen pixels per image column (1 is 100 %).
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    ZoomMode Mode() const { return mode; }
    // The zoom in effect, in screen pixels per image column.
    double Zoom() const;
    const PageRenderer& Renderer() const { return renderer; }
    // The last library failure while painting (0 when none).
    int32_t PaintResult() const { return paintResult; }

    static constexpr double ZOOM_STEP = 1.25;
    static constexpr double SMALLEST_ZOOM = 1.0 / 16;
    static constexpr double LARGEST_ZOOM = 8.0;

signals:
    void ZoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScale();
    ZoomRatio RatioForMode() const;
    QPoint PageOrigin() const;

    const PageDocument& document;
    PageRenderer renderer;
    ZoomMode mode = ZoomMode::FitWidth;
    double fixedZoom = 1.0;
    int32_t paintResult = 0;
};
