// LIBConstructBitmap: the display rows of a band, strip by strip through the strip cache.
// Each source row is converted once; further destination rows of a vertically enlarged row
// are byte copies of the first.
#include <algorithm>
#include <cstring>
#include <vector>

#include "RowConverters.h"
#include "StripLayout.h"
#include "access/ImageStrips.h"
#include "lumetra.h"

namespace {

struct Band
{
    uint8_t* bits;
    int64_t rowStride;   // bmWidthBytes
    int64_t planeStride; // bmHeight * bmWidthBytes
    int32_t planes;
    int64_t top;         // destination rows produced: top up to bottom
    int64_t bottom;
};

struct VerticalScale
{
    uint64_t source;      // S
    uint64_t destination; // D
    bool repeats;         // enlarging: a source row covers every destination row it maps onto

    int64_t Map(int64_t row) const { return int64_t(uint64_t(row) * destination / source); }
};

// The image's pixels: rows of the strips, columns of the row bytes. An empty or inverted
// rectangle, at any edges, gives an empty one.
LumetraRect ClipToImage(const LumetraRect& source, const PictureMetric& metric)
{
    int64_t columns = std::min<int64_t>(metric.width, int64_t(metric.rowBytes) * 8);
    int64_t rows = std::min<int64_t>(metric.height, int64_t(metric.stripCount) * metric.stripRows);
    LumetraRect clipped;
    clipped.left = int32_t(std::clamp<int64_t>(source.left, 0, columns));
    clipped.top = int32_t(std::clamp<int64_t>(source.top, 0, rows));
    clipped.right = int32_t(std::clamp<int64_t>(source.right, clipped.left, columns));
    clipped.bottom = int32_t(std::clamp<int64_t>(source.bottom, clipped.top, rows));
    return clipped;
}

// Converts source rows into destination rows of at most `rowBytes` bytes: a longer row is
// produced whole aside and cut to them (a copied row simply ends earlier). The bits of a
// destination row after its last pixel keep their values, in the row's last byte too.
struct RowProducer
{
    const ScaleSolution& scale;
    const uint8_t* table;
    int32_t sourceBit;
    int32_t width;
    int32_t rowBytes;
    std::vector<uint8_t> wide;
    int32_t lastByte = 0;       // of a row that fits
    uint8_t keptInLastByte = 0; // its bits after the row's last pixel

    void FitTo(int64_t pixels)
    {
        if ((pixels + 7) / 8 <= rowBytes) {
            lastByte = int32_t((pixels + 7) / 8) - 1;
            keptInLastByte = pixels % 8 == 0 ? 0 : uint8_t(0xFF >> (pixels % 8));
            return;
        }
        if (scale.method == SCALE_COPY)
            width = rowBytes * 8;
        else
            wide.resize(size_t((pixels + 7) / 8));
    }

    // Returns the bytes written at `row`.
    int32_t Produce(uint8_t* row, const uint8_t* run)
    {
        if (wide.empty()) {
            const uint8_t old = row[lastByte];
            const int32_t bytes = ConvertRow(row, run, sourceBit, width, scale, table);
            KeepTail(row[lastByte], old);
            return bytes;
        }
        ConvertRow(wide.data(), run, sourceBit, width, scale, table);
        std::memcpy(row, wide.data(), size_t(rowBytes));
        return rowBytes;
    }

    // Copies a produced row of `bytes` bytes into another destination row.
    void Repeat(uint8_t* to, const uint8_t* row, int32_t bytes) const
    {
        const uint8_t old = to[bytes - 1];
        std::memcpy(to, row, size_t(bytes));
        KeepTail(to[bytes - 1], old);
    }

private:
    void KeepTail(uint8_t& last, uint8_t old) const
    {
        last = uint8_t((last & ~keptInLastByte) | (old & keptInLastByte));
    }
};

// How many destination rows source row y gives (0 or more); updates the last row produced.
int64_t DestinationRowsOf(int64_t y, const VerticalScale& scale, const Band& band, int64_t& last)
{
    int64_t d = scale.Map(y);
    if (scale.repeats)
        return std::min(scale.Map(y + 1), band.bottom) - std::max(d, band.top);
    if (d == last || d < band.top || d >= band.bottom)
        return 0;
    last = d;
    return 1;
}

}

int32_t LIBConstructBitmap(int32_t image, const ScaleSolution* hScale, const ScaleSolution* vScale, uint8_t* bits,
                           const LumetraBitmap* bitmap, const LumetraRect* clip, const LumetraRect* source,
                           const uint8_t* table)
{
    PictureMetric metric;
    if (!hScale || !vScale || !bits || !bitmap || !clip || !source || LIBGetImageMetric(image, &metric) != 1)
        return LIB_ERR_ARGUMENT;
    VerticalScale vertical{vScale->ratio >> 16, vScale->ratio & 0xFFFFu, vScale->method >= SCALE_DUPLICATE};
    if (!StripLayoutFits(metric) || !HorizontalScaleUsable(*hScale, table) || vertical.source == 0 ||
        vertical.destination == 0 || bitmap->bmPlanes < 1 || bitmap->bmPlanes > metric.planes ||
        bitmap->bmHeight < 0 || bitmap->bmWidthBytes <= 0)
        return LIB_ERR_ARGUMENT;

    const LumetraRect area = ClipToImage(*source, metric);
    const int32_t width = area.right - area.left;
    if (width <= 0 || area.bottom <= area.top)
        return 0;
    RowProducer producer{*hScale, table, area.left % 8, width, bitmap->bmWidthBytes, {}};
    producer.FitTo(ScaledRowPixels(*hScale, width));
    // Every destination row lies in the band and none is produced twice, so the band's
    // height bounds the rows written per plane.
    Band band{bits, bitmap->bmWidthBytes, int64_t(bitmap->bmHeight) * bitmap->bmWidthBytes, bitmap->bmPlanes,
              clip->top, std::min<int64_t>(clip->bottom, int64_t(clip->top) + bitmap->bmHeight)};

    const int32_t R = metric.stripRows;
    const int64_t W = metric.rowBytes;
    int64_t last = -1;
    int64_t rowsWritten = 0;
    for (int32_t s = area.top / R; s <= (area.bottom - 1) / R; ++s) {
        const int64_t lastAtStripStart = last;
        int64_t stripRowsWritten = 0;
        for (int32_t p = 0; p < band.planes; ++p) {
            uint8_t* row = band.bits + band.planeStride * p;
            last = lastAtStripStart;
            stripRowsWritten = 0;
            uint8_t* strip;
            const int32_t locked = LockImageStrip(image, s, p, strip);
            if (locked < 0)
                return locked;
            const int32_t first = std::max(s * R, area.top);
            const int32_t end = std::min(s * R + R, area.bottom);
            for (int32_t y = first; y < end; ++y) {
                int64_t count = DestinationRowsOf(y, vertical, band, last);
                if (count <= 0)
                    continue;
                const uint8_t* run = strip + (y - s * R) * W + area.left / 8;
                int32_t bytes = producer.Produce(row, run);
                for (int64_t k = 1; k < count; ++k)
                    producer.Repeat(row + k * band.rowStride, row, bytes);
                row += count * band.rowStride;
                stripRowsWritten += count;
            }
            LIBUnloadImageStrip(image, s, p);
        }
        band.bits += stripRowsWritten * band.rowStride;
        rowsWritten += stripRowsWritten;
    }
    return int32_t(rowsWritten);
}
