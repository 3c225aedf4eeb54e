#include "Pagora.h"

#include "CellTexts.h"
#include "FaxCommands.h"
#include "FaxDoc.h"
#include "MessageBox.h"
#include "Pictures.h"
#include "StringTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

struct ColumnFormat {
    int header;
    int width;
    Qt::Alignment alignment;
};

// Changes to the log come in bursts (a download writes the fax file, then the log); the
// list is rebuilt once the burst is over.
constexpr int kReloadDelayMs = 100;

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
    reloadTimer.setSingleShot(true);
    reloadTimer.setInterval(kReloadDelayMs);
    connect(&reloadTimer, &QTimer::timeout, this, &CPagora::ReloadLog);
    const auto reloadSoon = [this] { reloadTimer.start(); };
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, reloadSoon);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, reloadSoon);
    LogContents contents;
    if (log.ReadAll(contents) && ShowRecords(contents.records))
        SelectRow(0);
    WatchLog();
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

// The log file is watched, and its folder too, since a deletion replaces the file.
void CPagora::WatchLog()
{
    const QString path = QString::fromLocal8Bit(log.Path().c_str());
    const QString folder = QFileInfo(path).absolutePath();
    if (!watcher.directories().contains(folder))
        watcher.addPath(folder);
    if (!watcher.files().contains(path) && QFileInfo::exists(path))
        watcher.addPath(path);
}

// Replaces the rows by `records`; true when there is at least one row.
bool CPagora::ShowRecords(const std::vector<FaxRecord>& records)
{
    clear();
    shown.clear();
    for (const FaxRecord& record : records)
        AddRecordRow(record);
    return !records.empty();
}

void CPagora::ReloadLog()
{
    LogContents contents;
    if (!log.ReadAll(contents)) {
        reloadTimer.start();
        return;
    }
    WatchLog();
    const int row = SelectedRow();
    const FaxRecord selected = row >= 0 ? shown[static_cast<size_t>(row)] : FaxRecord {};
    const int scrolled = verticalScrollBar()->value();
    ShowRecords(contents.records);
    verticalScrollBar()->setValue(scrolled);
    if (row < 0 || contents.records.empty())
        return;
    const auto same = std::find_if(contents.records.begin(), contents.records.end(),
                                   [&selected](const FaxRecord& record) { return SameFax(record, selected); });
    SelectRow(same != contents.records.end() ? static_cast<int>(same - contents.records.begin())
                                             : std::min(row, topLevelItemCount() - 1));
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
    shown.push_back(record);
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
    switch (OpenFax(log, row, shown[static_cast<size_t>(row)], mode)) {
    case OpenResult::Opened:
        topLevelItem(row)->setData(0, Qt::UserRole, 0);
        shown[static_cast<size_t>(row)].unread = 0;
        break;
    case OpenResult::OtherFax: ReloadLog(); break;
    case OpenResult::NotOpened: break;
    }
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

// The row goes only when its record went, so rows and records stay in step; a record that is
// no longer the row's fax is left alone and the list catches up with the log.
void CPagora::OnDelete()
{
    const int row = SelectedRow();
    if (row < 0)
        return;
    if (!log.DeleteRecord(row, &shown[static_cast<size_t>(row)])) {
        if (log.Error() == ESTALE)
            ReloadLog();
        return;
    }
    viewport()->update();
    delete takeTopLevelItem(row);
    shown.erase(shown.begin() + row);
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
    // The download reports every other outcome itself.
    if (document.LastOutcome() == CFaxDoc::Outcome::Complete) {
        char text[128];
        std::snprintf(text, sizeof text, LoadResString(IDS_FAXES_STORED), document.StoredCount());
        ShowMessage(text);
    }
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
