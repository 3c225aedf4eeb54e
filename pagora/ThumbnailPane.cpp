#include "ThumbnailPane.h"

#include <QPixmap>

#include <algorithm>

#include "PageDocument.h"
#include "PageRenderer.h"

namespace {

// About THUMBNAIL_WIDTH columns, or the page's own columns when it is narrower.
ZoomRatio ThumbnailScale(const PictureMetric& metric)
{
    const int32_t width = std::max(1, metric.boundsRight - metric.boundsLeft);
    return {width, std::min(width, ThumbnailPane::THUMBNAIL_WIDTH)};
}

// Room around an item's thumbnail and label, besides what the style keeps.
constexpr int ITEM_MARGIN = 4;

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
    if (LIBGetImageMetric(image, &metric) >= 0 && renderer.SetScale(image, metric, ThumbnailScale(metric)) >= 0)
        drawn = renderer.RenderBand(QRect(QPoint(0, 0), renderer.ScaledSize()));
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
        item->setSizeHint(ItemSize(page));
    }
    nextToDraw = 0;
    if (document.IsOpen())
        drawing.start();
}

// The item takes the turned page's size, and the items below it move along.
void ThumbnailPane::PageTurned(int32_t page)
{
    QListWidgetItem* turned = item(page);
    if (!turned)
        return;
    turned->setIcon(QPixmap::fromImage(DrawThumbnail(document, page)));
    turned->setSizeHint(ItemSize(page));
    scheduleDelayedItemsLayout();
}

// The room of a page's thumbnail, known from its metric before it is drawn, and of its label
// below it; the items are laid out once with it.
QSize ThumbnailPane::ItemSize(int32_t page) const
{
    PageRenderer sized;
    const PictureMetric& metric = document.PageMetric(page);
    QSize thumbnail = sized.SetScale(0, metric, ThumbnailScale(metric)) >= 0 ? sized.ScaledSize() : iconSize();
    if (thumbnail.width() > iconSize().width() || thumbnail.height() > iconSize().height())
        thumbnail.scale(iconSize(), Qt::KeepAspectRatio);
    const QString label = item(page) ? item(page)->text() : QString();
    return {std::max({THUMBNAIL_WIDTH, thumbnail.width(), fontMetrics().horizontalAdvance(label)}) + 2 * ITEM_MARGIN,
            thumbnail.height() + fontMetrics().lineSpacing() + 2 * ITEM_MARGIN};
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
