// Paints a page of an open image at a display scale: the library solves the scale per axis
// and builds the scaled rows of each band of the area asked for, and only of that area.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>

#include "lumetra.h"

class QPainter;

// The scale of a page on screen, as a ratio of image columns to screen columns; rows follow
// with the page's resolutions, so that a page whose pixels are not square keeps its shape.
struct ZoomRatio
{
    int32_t imageColumns = 1;
    int32_t screenColumns = 1;
};

class PageRenderer {
public:
    // Prepares painting `image` at `zoom`; 0, or a negative library code when the library
    // finds no scale near it (the renderer then keeps its previous scale).
    int32_t SetScale(int32_t image, const PictureMetric& metric, ZoomRatio zoom);

    // The image painted from now on: the same page as the scale was set for (its handle may
    // change when the page's image is made anew).
    void SetImage(int32_t newImage) { image = newImage; }

    // The page's metric the scale was set for.
    const PictureMetric& Metric() const { return metric; }
    // The page (its bounds) at the current scale, in screen pixels.
    QSize ScaledSize() const { return scaledSize; }
    const ScaleSolution& Horizontal() const { return horizontal; }
    const ScaleSolution& Vertical() const { return vertical; }

    // Paints `area` of the scaled page (page coordinates, clipped to the page) with its top
    // left corner at `at`, band by band. 0 or a negative library code.
    int32_t Paint(QPainter& painter, const QRect& area, QPoint at);

    // The rows of one band: `area` of the scaled page in a 1-bit image whose first column
    // is `area.left()`; black pixels are colour index 1. Null when the library fails.
    QImage RenderBand(const QRect& area, int32_t* result = nullptr);

    static constexpr int BAND_ROWS = 128;

private:
    // Builds the rows of `area` (inside the page) into `band`, whose first column is the
    // page's column `firstColumn`; 0 or a negative library code.
    int32_t ConstructBand(const QRect& area, int& firstColumn);

    int32_t image = 0;
    PictureMetric metric = {};
    ScaleSolution horizontal = {};
    ScaleSolution vertical = {};
    std::array<uint8_t, 256> reductionTable = {};
    QSize scaledSize;
    int32_t scaledTop = 0; // the scaled row of the page's first row
    QImage band;           // reused between bands
};
