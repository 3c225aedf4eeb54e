// Checks of printed output: PDF sheets counted and sized by pdfinfo, rendered by pdftoppm and
// compared with the picture they show, and fax pages written by netpbm and libtiff tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace lumetra_test {

// Whether the poppler and netpbm tools the printing tests need are installed.
bool HavePrintTools();

// A fax page file made from `page` by pamtotiff: CCITT G3 with min-is-white, or uncompressed
// with min-is-black (so a set bit is white in the file).
std::string WriteFaxTiff(const std::string& name, const BitImage& page, int32_t xDpi, int32_t yDpi,
                         bool minIsBlack = false);

struct PdfSheets
{
    int32_t count = 0;
    double widthPoints = 0;
    double heightPoints = 0;
};
// The page count and the size of page `sheet` (1 for the first), as pdfinfo reports them.
PdfSheets ReadPdfSheets(const std::string& pdf, int32_t sheet = 1);

// A grey rendering of one sheet: 1 = dark pixel.
struct Rendering
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> dark;

    bool Dark(int32_t x, int32_t y) const { return dark[size_t(y) * size_t(width) + size_t(x)] != 0; }
};
// Renders sheet `sheet` (1 for the first) of a PDF file with pdftoppm at xDpi by yDpi; a
// width and height above 0 crop the rendering to that many pixels from the left edge and
// pixel row `top`.
Rendering RenderSheet(const std::string& pdf, int32_t sheet, int32_t xDpi, int32_t yDpi, int32_t width = 0,
                      int32_t height = 0, int32_t top = 0);

// Where a picture lies on its sheet: xScale picture pixels span an inch across and yScale
// down, picture column originX is at the sheet's left edge and row firstRow at its top; rows
// from endRow on (when above 0) belong to the next sheet.
struct SheetPlacement
{
    int32_t xScale;
    int32_t yScale;
    int32_t originX = 0;
    int32_t firstRow = 0;
    int32_t endRow = 0;
    bool inverted = false;
};
// Renders bands of a sheet (its top and bottom) at three times the picture's scale, so
// that every picture pixel is three by three rendered pixels whose middle one stays inside it
// when the renderer rounds its edges by a pixel, and returns the share of picture pixels on the sheet whose rendering
// differs from the picture; -1 when no pixel falls on the sheet or it cannot be rendered.
double MismatchShare(const BitImage& page, const std::string& pdf, int32_t sheet, const SheetPlacement& placement);

// Text lines of a PDF file as pdftotext -layout gives them for 10-point fixed-pitch text, trailing spaces and empty last
// lines removed, sheets separated by a form feed in the line that starts the next sheet.
std::vector<std::string> PdfTextLines(const std::string& pdf);

}
