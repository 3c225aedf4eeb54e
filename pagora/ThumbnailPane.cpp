#include "ThumbnailPane.h"

#include <QPixmap>

#include <algorithm>

#include "PageDocument.h"
#include "PageRenderer.h"

namespace {

// A page as turned, reduced to about THUMBNAIL_WIDTH columns with its true proportions;
// null when the library fails.
QImage DrawThumbnail(const PageDocument& document, int32_t page)
{
    const int32_t image = document.OpenTurnedPage(page);
    if (image < 0)
        return {};
    PictureMetric metric = {};
    QImage drawn;
    PageRenderer renderer;
    if (LIBGetImageMetric(image, &metric) >= 0) {
        const int32_t width = std::max(1, metric.boundsRight - metric.boundsLeft);
        if (renderer.SetScale(image, metric, ZoomRatio{width, std::min(width, ThumbnailPane::THUMBNAIL_WIDTH)}) >= 0)
            drawn = renderer.RenderBand(QRect(QPoint(0, 0), renderer.ScaledSize()));
    }
    LIBCloseImage(image);
    return drawn;
}

}

ThumbnailPane::ThumbnailPane(const PageDocument& document, QWidget* parent) : QListWidget(parent), document(document)
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setIconSize(QSize(THUMBNAIL_WIDTH, THUMBNAIL_WIDTH * 3 / 2));
    setSpacing(6);
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    drawing.setInterval(0);
    connect(&drawing, &QTimer::timeout, this, &ThumbnailPane::DrawNext);
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { emit PageChosen(int32_t(row(item))); });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit PageChosen(int32_t(row(item))); });
}

void ThumbnailPane::DocumentChanged()
{
    clear();
    for (int32_t page = 0; page < document.PageCount(); ++page) {
        auto* item = new QListWidgetItem(tr("Page %1").arg(page + 1), this);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    }
    nextToDraw = 0;
    if (document.IsOpen())
        drawing.start();
}

void ThumbnailPane::PageTurned(int32_t page)
{
    if (QListWidgetItem* turned = item(page))
        turned->setIcon(QPixmap::fromImage(DrawThumbnail(document, page)));
}

void ThumbnailPane::SetPageOnShow(int32_t page)
{
    const QSignalBlocker quiet(this);
    setCurrentRow(page);
}

void ThumbnailPane::showEvent(QShowEvent* event)
{
    QListWidget::showEvent(event);
    if (nextToDraw < count())
        drawing.start();
}

// One page per turn of the event loop, and only while the pane is shown.
void ThumbnailPane::DrawNext()
{
    if (!isVisible() || nextToDraw >= count() || !document.IsOpen()) {
        drawing.stop();
        return;
    }
    item(nextToDraw)->setIcon(QPixmap::fromImage(DrawThumbnail(document, nextToDraw)));
    ++nextToDraw;
}
