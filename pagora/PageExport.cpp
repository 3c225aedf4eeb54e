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
    return dpi > 0 ? dpi : 200;
}

}

// The sheet is the largest page's physical size (in hundredths of a millimetre, as CUPS names
// a custom media) at the finest resolution of the pages, so that every page prints at its
// true size without margins.
int32_t ExportPdfFile(const PageDocument& document, const QString& path, QWidget* parent)
{
    if (!document.IsOpen())
        return LIB_ERR_ARGUMENT;
    double widest = 0, tallest = 0;
    int32_t finest = 0;
    std::vector<int32_t> pages;
    for (int32_t page = 0; page < document.PageCount(); ++page) {
        const PictureMetric& metric = document.PageMetric(page);
        widest = std::max(widest, 25.4 * (metric.boundsRight - metric.boundsLeft) / Dpi(metric.xDpi));
        tallest = std::max(tallest, 25.4 * (metric.boundsBottom - metric.boundsTop) / Dpi(metric.yDpi));
        finest = std::max({finest, Dpi(metric.xDpi), Dpi(metric.yDpi)});
        pages.push_back(page);
    }
    PrintDestination destination;
    destination.deviceNames = QFile::encodeName(path.endsWith(".pdf", Qt::CaseInsensitive) ? path : path + ".pdf");
    destination.deviceMode = QString("media=custom_page_%1x%2mm Resolution=%3dpi")
                                 .arg(widest, 0, 'f', 2)
                                 .arg(tallest, 0, 'f', 2)
                                 .arg(finest)
                                 .toLatin1();
    return PrintPages(document, pages, destination, parent);
}

int32_t ExportPngFile(const PageDocument& document, int32_t page, const QString& path)
{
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
    if (rows.isNull())
        return LIB_ERR_MEMORY;
    return rows.save(path, "PNG") ? 0 : LIB_ERR_SAVE_HEADER;
}
