/*
 * Writes the document's pages out: to PDF by printing every page through the library onto
 * page-sized sheets, and to PNG by rendering one freshly turned page at 1:1 into a monochrome
 * picture.
 */
#include "PageExport.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <vector>

#include "PageDocument.h"
#include "PagePrinting.h"
#include "PageRenderer.h"

namespace {

int32_t Dpi(int32_t dpi)
{
    // Pages without a resolution count as 200 dpi.
    return dpi > 0 ? dpi : 200;
}

}

// Each page on a sheet of its own physical size, without margins (the library's "sheet=picture"),
// at the finest resolution of the pages.
int32_t ExportPdfFile(const PageDocument& document, const QString& path, QWidget* parent)
{
    if (!document.IsOpen())
        return LIB_ERR_ARGUMENT;
    int32_t finest = 0;
    std::vector<int32_t> pages;
    for (int32_t page = 0; page < document.PageCount(); ++page) {
        const PictureMetric& metric = document.PageMetric(page);
        finest = std::max({finest, Dpi(metric.xDpi), Dpi(metric.yDpi)});
        pages.push_back(page);
    }
    PrintDestination destination;
    destination.deviceNames = QFile::encodeName(path.endsWith(".pdf", Qt::CaseInsensitive) ? path : path + ".pdf");
    destination.deviceMode = QString("sheet=picture Resolution=%1dpi").arg(finest).toLatin1();
    // PrintPages prints the stored file directly when every page is asked for in order and none is
    // turned, otherwise a temporary TIFF.
    return PrintPages(document, pages, destination, parent);
}

int32_t ExportPngFile(const PageDocument& document, int32_t page, const QString& path)
{
    // A separate image, closed below on every path, leaves the document's cached images untouched.
    const int32_t image = document.OpenTurnedPage(page);
    if (image < 0)
        return image;
    PictureMetric metric = {};
    int32_t result = LIBGetImageMetric(image, &metric);
    PageRenderer renderer;
    if (result >= 0)
        result = renderer.SetScale(image, metric, ZoomRatio{1, 1});
    QImage rows;
    if (result >= 0)
        rows = renderer.RenderBand(QRect(QPoint(0, 0), renderer.ScaledSize()), &result);
    LIBCloseImage(image);
    if (result < 0)
        return result;
    // A null picture without a library error is reported as lack of memory.
    if (rows.isNull())
        return LIB_ERR_MEMORY;
    return rows.save(path, "PNG") ? 0 : LIB_ERR_SAVE_HEADER;
}
