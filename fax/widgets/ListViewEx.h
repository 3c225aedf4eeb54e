// A report list that draws every row itself: the selection covers all columns and reaches the
// right edge of the window, texts too wide for their cell end in "...", unread rows are red
// and bold, read rows in the palette's text colour, so a dark theme stays readable. A cut text
// shows whole in the cell's tooltip (after the cell's own tooltip, where it has one), and a
// column is measured for its texts in bold.
#pragma once

#include <QTreeWidget>

class QFontMetrics;

class CListViewEx : public QTreeWidget {
    Q_OBJECT

public:
    explicit CListViewEx(QWidget* parent = nullptr);

    // `text` when it fits in `width` less `offset`, else its longest head that fits followed
    // by "..." (at least the first character always remains).
    static QString FitTextToWidth(const QFontMetrics& metrics, const QString& text, int width, int offset);

    // Marks the row with the focus for repainting, across the full width.
    void RepaintSelection();

    // Where a row's highlight goes: from the left edge of its first column's label to the
    // right edge of the last column or of the window, whichever is further right.
    QRect RowRect(int row) const;

    // The width column `column` needs so that neither its header nor any of its texts, in
    // bold, is cut.
    int sizeHintForColumn(int column) const override;
    // The width a column needs for `text` in bold.
    int ColumnWidthFor(int column, const QString& text) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

private:
    QRect IconRect(const QRect& bounds) const;
    bool IsCut(const QModelIndex& index) const;
    int LabelLeft() const;
    void DrawIcon(QPainter* painter, const QModelIndex& index, const QRect& bounds, bool highlighted) const;
    void DrawCells(QPainter* painter, const QModelIndex& index, const QRect& bounds) const;

    int clientWidth = 0;
};
