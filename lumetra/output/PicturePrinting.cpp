// Printing one picture page: mapped so that one logical unit is one picture pixel, at true
// size, shrunk to the sheet height when it nearly fits, else continued over further sheets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PicturePrinting.h"
#include "access/ImageStrips.h"
#include "access/SpillFile.h"
#include "lumetra.h"

namespace {

// The mapping of picture pixels onto the device: xDpi and yDpi picture pixels span one inch
// of paper, and picture column originX lies at the sheet's left edge.
struct PrintMapping
{
    int32_t xDpi;
    int32_t yDpi;
    int32_t originX = 0;
};

PrintMapping SetupPrintMapping(const PictureMetric& metric, const PrinterContext& device, int32_t options)
{
    // A picture without a resolution prints one pixel per device pixel.
    PrintMapping mapping{metric.xDpi > 0 ? metric.xDpi : device.xDpi, metric.yDpi > 0 ? metric.yDpi : device.yDpi};
    int64_t deviceHeight = int64_t(device.yDpi) * metric.height / mapping.yDpi;
    int64_t deviceWidth = int64_t(metric.width) * device.xDpi / mapping.xDpi;
    // Taller than the sheet by less than a fifth: shrunk to it; else true height, over
    // further sheets where needed.
    int64_t over = deviceHeight - device.printableHeight;
    if (!(options & PRINT_NO_FIT_HEIGHT) && over > 0 && over < device.printableHeight / 5)
        mapping.yDpi = int32_t(int64_t(device.yDpi) * metric.height / device.printableHeight + 1);
    if (deviceWidth > device.printableWidth) {
        if (options & PRINT_CENTER_WIDTH)
            mapping.originX = int32_t((deviceWidth - device.printableWidth) * mapping.xDpi / (2 * device.xDpi));
        else
            mapping.xDpi = std::max<int32_t>(1, int32_t(int64_t(metric.width) * device.xDpi / device.printableWidth));
    }
    return mapping;
}

// The device of a picture printed on a sheet of its own size, when the context asks for that:
// the sheet is the picture's physical size (rounded up to whole points, which a PDF file keeps
// exactly when the sheet size changes), all of it printable, so that the picture lies on it
// whole at true size.
PrinterContext SheetFor(const PictureMetric& metric, const PrinterContext& device)
{
    PrinterContext sized = device;
    if (!device.pictureSheets)
        return sized;
    const int32_t xDpi = metric.xDpi > 0 ? metric.xDpi : device.xDpi;
    const int32_t yDpi = metric.yDpi > 0 ? metric.yDpi : device.yDpi;
    sized.sheetWidth = std::ceil(metric.width * 72.0 / xDpi);
    sized.sheetHeight = std::ceil(metric.height * 72.0 / yDpi);
    sized.printableLeft = 0;
    sized.printableTop = 0;
    sized.printableWidth = int32_t((int64_t(metric.width) * device.xDpi + xDpi - 1) / xDpi);
    sized.printableHeight = int32_t((int64_t(metric.height) * device.yDpi + yDpi - 1) / yDpi);
    return sized;
}

// An image whose rows fit its strips and whose pixels fit its rows can be printed; a wider
// picture is clipped to its rows.
bool PrintableLayout(const PictureMetric& metric)
{
    return metric.rowBytes > 0 && metric.stripRows > 0 && metric.width > 0 && metric.height > 0 &&
           int64_t(metric.rowBytes) * metric.stripRows <= STRIP_BLOCK_SIZE && metric.planes >= 1;
}

// cairo keeps a mask's first pixel in the low bit of a little-endian word.
constexpr uint32_t MaskBit(int32_t x)
{
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return 1u << (x % 8);
#else
    return 0x80u >> (x % 8);
#endif
}

// A one-bit cairo mask of `count` strip rows, columns left..right, whose set pixels are the
// black ones.
cairo_surface_t* MakeRowMask(const uint8_t* rows, int32_t count, const PictureMetric& metric, int32_t left,
                             int32_t right, bool setBitIsBlack)
{
    int32_t width = right - left;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A1, width, count);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS)
        return mask;
    cairo_surface_flush(mask);
    uint8_t* data = cairo_image_surface_get_data(mask);
    int stride = cairo_image_surface_get_stride(mask);
    std::memset(data, 0, size_t(stride) * size_t(count));
    for (int32_t row = 0; row < count; ++row) {
        uint8_t* out = data + size_t(row) * size_t(stride);
        const uint8_t* in = rows + size_t(row) * size_t(metric.rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            int32_t column = left + x;
            bool set = (in[column / 8] >> (7 - column % 8)) & 1;
            if (set == setBitIsBlack)
                out[x / 8] |= uint8_t(MaskBit(x));
        }
    }
    cairo_surface_mark_dirty(mask);
    return mask;
}

// The mask holds exactly the rows and columns to show, so no clip is needed (a clip would be
// snapped to whole points in the PDF and cut rows off).
void PaintRows(cairo_t* sheet, cairo_surface_t* mask, int32_t left, int32_t y)
{
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t place;
    cairo_matrix_init_translate(&place, -left, -y);
    cairo_pattern_set_matrix(pattern, &place);
    cairo_set_source_rgb(sheet, 0, 0, 0);
    cairo_mask(sheet, pattern);
    cairo_pattern_destroy(pattern);
}

// The picture rows top..bottom and columns left..right of one sheet, strip by strip.
struct SheetPiece
{
    int32_t left, right, top, bottom;
};

// Returns 0, LIB_ERR_PRINT_CANCELLED, LIB_ERR_PRINT when a strip or its mask cannot be had, or
// the spill store's code when the spill file kept the strip from the cache.
int32_t DrawPiece(int32_t image, const PictureMetric& metric, bool setBitIsBlack, cairo_t* sheet,
                  const SheetPiece& piece, PrintSession& session)
{
    for (int32_t y = piece.top; y < piece.bottom;) {
        int32_t strip = y / metric.stripRows;
        uint8_t* block;
        if (int32_t locked = LockImageStrip(image, strip, 0, block); locked < 0)
            return IsSpillFailure(locked) ? locked : LIB_ERR_PRINT;
        int32_t first = y % metric.stripRows;
        int32_t count = std::min(metric.stripRows - first, piece.bottom - y);
        const uint8_t* rows = block + size_t(first) * size_t(metric.rowBytes);
        cairo_surface_t* mask = MakeRowMask(rows, count, metric, piece.left, piece.right, setBitIsBlack);
        LIBUnloadImageStrip(image, strip, 0);
        if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            return LIB_ERR_PRINT;
        }
        PaintRows(sheet, mask, piece.left, y);
        cairo_surface_destroy(mask);
        session.Progress(session.PageCounter(), int32_t((int64_t(y) + count) * 100 / metric.height));
        if (!session.Continue())
            return LIB_ERR_PRINT_CANCELLED;
        y += count;
    }
    return 0;
}

int32_t EndFailedJob(PrintSpool& spool, int32_t code)
{
    spool.AbortJob();
    return code;
}

}

int32_t PrintImagePage(int32_t image, PrintSession& session)
{
    PictureMetric metric;
    if (LIBGetImageMetric(image, &metric) < 0 || !PrintableLayout(metric))
        return LIB_ERR_ARGUMENT;
    PrintSpool* spool = session.Spool();
    if (!spool)
        return LIB_ERR_NO_PRINTER;
    const PrinterContext device = SheetFor(metric, spool->Context());
    // Strip bits are black where they are set unless the picture says set is white; inverting
    // turns that round.
    bool setBitIsBlack = (metric.whiteIsOne == 0) != ((session.Options() & PRINT_INVERT) != 0);
    int32_t width = std::min<int64_t>(metric.width, int64_t(metric.rowBytes) * 8);
    PrintMapping mapping = SetupPrintMapping(metric, device, session.Options());
    int32_t sheetRows = int32_t(int64_t(device.printableHeight) * mapping.yDpi / device.yDpi);
    int32_t sheetColumns = int32_t((int64_t(device.printableWidth) * mapping.xDpi + device.xDpi - 1) / device.xDpi);

    spool->StartJob("");
    for (int32_t offset = 0;;) {
        cairo_t* sheet = spool->StartSheet(device);
        if (!sheet)
            return EndFailedJob(*spool, LIB_ERR_PRINT);
        SheetPiece piece{std::max(0, mapping.originX), std::min(width, mapping.originX + sheetColumns), offset,
                         int32_t(std::min<int64_t>(metric.height, int64_t(offset) + sheetRows))};
        int32_t lastBottom = 0;
        if (piece.left < piece.right && piece.top < piece.bottom) {
            cairo_save(sheet);
            cairo_scale(sheet, double(device.xDpi) / mapping.xDpi, double(device.yDpi) / mapping.yDpi);
            cairo_translate(sheet, -mapping.originX, -offset);
            const int32_t drawn = DrawPiece(image, metric, setBitIsBlack, sheet, piece, session);
            cairo_restore(sheet);
            if (drawn < 0)
                return EndFailedJob(*spool, drawn);
            lastBottom = piece.bottom;
        }
        if (!spool->EndSheet())
            return EndFailedJob(*spool, LIB_ERR_PRINT);
        // The picture is done when the sheet missed it or what remains is below 3% of a sheet.
        if (lastBottom == 0 ||
            int64_t(metric.height - lastBottom) * device.yDpi * 100 / (int64_t(mapping.yDpi) * device.printableHeight) < 3)
            break;
        offset = lastBottom;
    }
    return spool->EndJob() ? 0 : LIB_ERR_PRINT;
}
