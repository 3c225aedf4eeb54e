/*
 * A QTreeWidget set up as a flat single-selection list whose rows are painted entirely by drawRow.
 * Unread rows, marked by Qt::UserRole equal to 1 in column 0, are bold and red, the icon is tinted
 * while its row is selected, and each cell's text is cut with an ellipsis to fit its column. The
 * highlight spans from the label's left edge to the right of the last column or the viewport
 * width, whichever is larger. RowRect computes that span, and the focus, current-change and
 * selection repaint hooks all use it so the whole highlight is redrawn. Tooltips show the full
 * text of any cut cell.
 */
#include "ListViewEx.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kIconSize = 16;
constexpr int kIconMargin = 2;
constexpr int kLabelOffset = 4;
constexpr int kLabelInset = 2;
// Each offset is twice its inset: the width FitTextToWidth reserves is the inset on both sides of
// the drawn text.
constexpr int kCellOffset = 12;
constexpr int kCellInset = 6;
// Pen colour for unread rows that are not selected.
const QColor kUnreadColour(255, 0, 0);
// Beside its text, the first column holds the eye with its margins.
constexpr int kLabelRoom = kIconMargin + kIconSize + kIconMargin + kLabelOffset;

} // namespace

// No tree decoration or expansion, one whole row selected at a time, no editing and a fixed column
// order, matching how drawRow paints each row as a unit.
CListViewEx::CListViewEx(QWidget* parent)
    : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kIconSize, kIconSize));
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
}

// Returns the text itself when it fits with the offset added; otherwise it returns the longest
// prefix that fits together with the offset and the ellipsis, keeping at least one character even
// if that still overflows. With every glyph 10 pixels wide, offset 4 and width 50, a seven-letter
// text needs 74, and prefixes are cut until 10 + 4 + 30 = 44 fits, giving its first letter and
// "...".
QString CListViewEx::FitTextToWidth(const QFontMetrics& metrics, const QString& text, int width, int offset)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) + offset <= width)
        return text;
    const int ellipsis = metrics.horizontalAdvance(QStringLiteral("..."));
    // A one-character text that does not fit starts at zero here and comes back with the ellipsis
    // appended, so it still counts as cut.
    qsizetype kept = text.size() - 1;
    while (kept > 1 && metrics.horizontalAdvance(text.left(kept)) + offset + ellipsis > width)
        --kept;
    return text.left(std::max<qsizetype>(kept, 1)) + QStringLiteral("...");
}

// The label begins 20 pixels into the first column, past the icon and the margins on both of its
// sides.
int CListViewEx::LabelLeft() const
{
    return header()->sectionViewportPosition(0) + kIconMargin + kIconSize + kIconMargin;
}

// Returns an empty rect when the row's first cell has no valid visual rect, which adds nothing to
// repaint regions. The right edge is the larger of the last column's right and the recorded
// viewport width, so the highlight fills the viewport when the columns are narrower; the icon area
// left of the label is never highlighted.
QRect CListViewEx::RowRect(int row) const
{
    const QRect bounds = visualRect(model()->index(row, 0));
    if (!bounds.isValid())
        return QRect();
    const int lastColumn = header()->count() - 1;
    const int columnsRight = header()->sectionViewportPosition(lastColumn) + header()->sectionSize(lastColumn);
    const int right = std::max(columnsRight, clientWidth);
    return QRect(LabelLeft(), bounds.top(), right - LabelLeft(), bounds.height());
}

QRect CListViewEx::IconRect(const QRect& bounds) const
{
    const int left = header()->sectionViewportPosition(0) + kIconMargin;
    // Centred vertically: in a 20 pixel row the icon sits 2 pixels below the top.
    return QRect(left, bounds.top() + (bounds.height() - kIconSize) / 2, kIconSize, kIconSize);
}

int CListViewEx::ColumnWidthFor(int column, const QString& text) const
{
    QFont bold = font();
    bold.setBold(true);
    // Measured in bold, the widest way a row is drawn, plus the 24 pixels around the first
    // column's label or the 12 around other cells.
    return QFontMetrics(bold).horizontalAdvance(text) + (column == 0 ? kLabelRoom : kCellOffset);
}

int CListViewEx::sizeHintForColumn(int column) const
{
    // Grows the header's own hint to fit every row's text, so auto-sizing a column visits all the
    // rows.
    int width = header()->sectionSizeHint(column);
    for (int row = 0; row < model()->rowCount(); ++row)
        width = std::max(width, ColumnWidthFor(column, model()->index(row, column).data().toString()));
    return width;
}

// True when the cell's text is drawn cut, in the font of its row.
bool CListViewEx::IsCut(const QModelIndex& index) const
{
    QFont rowFont = font();
    // Unread rows are drawn bold, so the cut is judged in that same font.
    rowFont.setBold(index.siblingAtColumn(0).data(Qt::UserRole).toInt() == 1);
    const QString text = index.data().toString();
    const int column = index.column();
    // The first column's text room leaves out the 20 pixel icon area, and the offsets match
    // DrawCells, so a tooltip appears exactly when a cell is drawn cut.
    const int width = column == 0 ? header()->sectionSize(0) - (LabelLeft() - header()->sectionViewportPosition(0))
                                  : header()->sectionSize(column);
    return FitTextToWidth(QFontMetrics(rowFont), text, width, column == 0 ? kLabelOffset : kCellOffset) != text;
}

bool CListViewEx::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    // An explicit tooltip role wins; otherwise a cut cell shows its full text. Returning true in
    // every tooltip case keeps the base class from showing its own tip, and passing the cell's
    // rect hides the tip once the pointer leaves the cell.
    QString tip = index.data(Qt::ToolTipRole).toString();
    if (tip.isEmpty() && index.isValid() && IsCut(index))
        tip = index.data().toString();
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    return true;
}

// Paints the whole row without the base class: the fill over RowRect clears what was there,
// DrawCells draws the text, and the focus frame appears only on the current row while the view has
// focus, which is why focus changes repaint that row. save and restore keep the font and pen
// changes from reaching later rows.
void CListViewEx::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QModelIndex first = index.siblingAtColumn(0);
    const bool highlighted = selectionModel()->isSelected(first);
    const bool unread = first.data(Qt::UserRole).toInt() == 1;
    const QRect rowRect = RowRect(index.row());
    painter->save();
    QFont rowFont = font();
    rowFont.setBold(unread);
    painter->setFont(rowFont);
    if (highlighted) {
        painter->fillRect(rowRect, palette().color(QPalette::Highlight));
        painter->setPen(palette().color(QPalette::HighlightedText));
    } else {
        painter->fillRect(rowRect, palette().color(QPalette::Base));
        painter->setPen(unread ? kUnreadColour : palette().color(QPalette::Text));
    }
    DrawIcon(painter, first, option.rect, highlighted);
    DrawCells(painter, first, option.rect);
    if (hasFocus() && currentIndex().row() == index.row()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rowRect;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, this);
    }
    painter->restore();
}

// The icon is blended half with the highlight colour while its row is highlighted.
void CListViewEx::DrawIcon(QPainter* painter, const QModelIndex& index, const QRect& bounds, bool highlighted) const
{
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    QImage image = icon.pixmap(QSize(kIconSize, kIconSize), devicePixelRatio()).toImage();
    // An icon with no pixmap draws nothing.
    if (image.isNull())
        return;
    if (highlighted) {
        // Converted to premultiplied ARGB so a QPainter can draw on it; SourceAtop paints only
        // where the icon is opaque, and alpha 128 mixes in half of the highlight colour.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter blend(&image);
        blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        QColor colour = palette().color(QPalette::Highlight);
        colour.setAlpha(128);
        blend.fillRect(image.rect(), colour);
    }
    painter->drawImage(IconRect(bounds), image);
}

void CListViewEx::DrawCells(QPainter* painter, const QModelIndex& index, const QRect& bounds) const
{
    const QFontMetrics metrics = painter->fontMetrics();
    const int labelLeft = LabelLeft();
    const int labelRight = header()->sectionViewportPosition(0) + header()->sectionSize(0);
    const QRect label(labelLeft, bounds.top(), labelRight - labelLeft, bounds.height());
    const int textFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // The first column's text is always drawn, while later columns skip cells that are empty or
    // hidden.
    painter->drawText(label.adjusted(kLabelInset, 0, -kLabelInset, 0), textFlags | Qt::AlignLeft,
                      FitTextToWidth(metrics, index.data().toString(), label.width(), kLabelOffset));
    for (int column = 1; column < header()->count(); ++column) {
        const QString text = index.siblingAtColumn(column).data().toString();
        if (text.isEmpty() || header()->isSectionHidden(column))
            continue;
        const QRect cell(header()->sectionViewportPosition(column), bounds.top(), header()->sectionSize(column),
                         bounds.height());
        const QString fitted = FitTextToWidth(metrics, text, cell.width(), kCellOffset);
        // Text that fits keeps its header's horizontal alignment; cut text is left-aligned so that
        // it begins at the cell's left edge.
        const auto alignment = fitted == text
            ? Qt::Alignment(headerItem()->textAlignment(column)) & Qt::AlignHorizontal_Mask
            : Qt::AlignLeft;
        painter->drawText(cell.adjusted(kCellInset, 0, -kCellInset, 0), textFlags | alignment, fitted);
    }
}

void CListViewEx::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // Recorded after the base class has laid out the viewport, so that RowRect can stretch
    // highlights to its width.
    clientWidth = viewport()->width();
}

void CListViewEx::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    RepaintSelection();
}

void CListViewEx::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    RepaintSelection();
}

void CListViewEx::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeWidget::currentChanged(current, previous);
    // The old current row is repainted to remove its focus frame, and the new one to draw it.
    if (previous.isValid())
        viewport()->update(RowRect(previous.row()));
    RepaintSelection();
}

void CListViewEx::RepaintSelection()
{
    if (currentIndex().isValid())
        viewport()->update(RowRect(currentIndex().row()));
}

// Each selected row adds its full RowRect, reaching past the last column, so selecting or clearing
// repaints the whole highlight rather than single cells.
QRegion CListViewEx::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            region += RowRect(row);
    }
    return region;
}
