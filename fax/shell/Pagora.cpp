#include "Pagora.h"

#include "CellTexts.h"
#include "FaxCommands.h"
#include "FaxDoc.h"
#include "Pictures.h"
#include "StringTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

struct ColumnFormat {
    int header;
    int width;
    Qt::Alignment alignment;
};

constexpr ColumnFormat kColumns[COLUMN_COUNT] = {
    {IDS_HEADER_DATE_TIME, 130, Qt::AlignLeft},
    {IDS_HEADER_FAX_NUMBER, 150, Qt::AlignHCenter},
    {IDS_HEADER_STATUS, 75, Qt::AlignHCenter},
    {IDS_HEADER_PAGES, 50, Qt::AlignHCenter},
    {IDS_HEADER_DURATION, 80, Qt::AlignHCenter},
};

} // namespace

CPagora::CPagora(CFaxLog& faxLog, CFaxDoc& faxDocument, QWidget* parent)
    : CListViewEx(parent)
    , log(faxLog)
    , document(faxDocument)
{
    LoadPictures();
    eye = QIcon(":/pictures/eye16.png");
    InsertColumns();
    LoadLog();
}

// The column widths are fixed in pixels, so the list uses an 11-pixel, slightly condensed face
// in which the longest texts ("01/05/1999  07:04", "Error 65535") fit their columns.
void CPagora::InsertColumns()
{
    QFont listFont = font();
    listFont.setPixelSize(11);
    listFont.setStretch(QFont::SemiCondensed);
    setFont(listFont);
    setColumnCount(COLUMN_COUNT);
    QStringList headers;
    for (const ColumnFormat& column : kColumns)
        headers << LoadResString(column.header);
    setHeaderLabels(headers);
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        headerItem()->setTextAlignment(column, kColumns[column].alignment | Qt::AlignVCenter);
        header()->resizeSection(column, kColumns[column].width);
    }
}

void CPagora::LoadLog()
{
    const int count = log.GetCount();
    for (int n = 0; n < count; ++n) {
        FaxRecord record {};
        log.ReadRecord(n, &record);
        AddRecordRow(record);
    }
    if (count > 0)
        SelectRow(0);
}

void CPagora::AddRecordRow(const FaxRecord& record)
{
    auto* item = new QTreeWidgetItem();
    const auto texts = CellTexts(record);
    for (int column = 0; column < COLUMN_COUNT; ++column)
        item->setText(column, texts[column]);
    item->setIcon(0, eye);
    item->setData(0, Qt::UserRole, record.unread);
    addTopLevelItem(item);
}

int CPagora::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Selects a row without moving the focus to it.
void CPagora::SelectRow(int row)
{
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CPagora::OpenRow(int row, ViewerMode mode)
{
    if (OpenFax(log, row, mode))
        topLevelItem(row)->setData(0, Qt::UserRole, 0);
}

void CPagora::OnView()
{
    if (const int row = SelectedRow(); row >= 0)
        OpenRow(row, ViewerMode::View);
}

void CPagora::OnPrint()
{
    if (const int row = SelectedRow(); row >= 0)
        OpenRow(row, ViewerMode::Print);
}

// The row goes only when its record went, so rows and records stay in step.
void CPagora::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0 || !log.DeleteRecord(row))
        return;
    viewport()->update();
    delete takeTopLevelItem(row);
    if (topLevelItemCount() > 0)
        SelectRow(std::min(row, topLevelItemCount() - 1));
}

void CPagora::OnReceive()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    document.DownloadFaxes([this](const FaxRecord& record) {
        AddRecordRow(record);
        viewport()->repaint();
    });
    QApplication::restoreOverrideCursor();
}

void CPagora::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete) {
        CListViewEx::keyReleaseEvent(event);
        return;
    }
    if (!event->isAutoRepeat())
        OnDelete();
    event->accept();
}

void CPagora::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        OpenRow(index.row(), ViewerMode::View);
    CListViewEx::mouseDoubleClickEvent(event);
}
