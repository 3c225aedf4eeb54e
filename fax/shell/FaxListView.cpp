#include "FaxListView.h"

#include "CellTexts.h"
#include "DownloadProgress.h"
#include "FaxCommands.h"
#include "FaxDoc.h"
#include "InputDrop.h"
#include "MessageBox.h"
#include "Pictures.h"
#include "StringTable.h"
#include "WaitCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QUrl>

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
// list is rebuilt once the burst is over. A log that cannot be read is tried again slowly.
constexpr int kReloadDelayMs = 100;
constexpr int kReloadRetryMs = 1000;

// The width each column starts with, before its texts are measured.
constexpr ColumnFormat kColumns[COLUMN_COUNT] = {
    {IDS_HEADER_DATE_TIME, 130, Qt::AlignLeft},
    {IDS_HEADER_FAX_NUMBER, 150, Qt::AlignHCenter},
    {IDS_HEADER_STATUS, 75, Qt::AlignHCenter},
    {IDS_HEADER_PAGES, 50, Qt::AlignHCenter},
    {IDS_HEADER_DURATION, 80, Qt::AlignHCenter},
};

// Room beside a cell's text that the drawing needs for it to fit whole: the cell's inset,
// and the eye in the first column.
constexpr int kCellRoom = 12;
constexpr int kLabelRoom = 24;

constexpr int kRecordRole = Qt::UserRole + 1; // the log record a row shows
constexpr int kSortRole = Qt::UserRole + 2;   // what a cell sorts by

// A row that sorts by what its cells mean (the date, the status code, numbers), not by their
// texts, and keeps log order among equal values.
class FaxItem : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget()->sortColumn();
        const QPartialOrdering order = QVariant::compare(data(column, kSortRole), other.data(column, kSortRole));
        if (order == QPartialOrdering::Equivalent)
            return data(0, kRecordRole).toInt() < other.data(0, kRecordRole).toInt();
        return order == QPartialOrdering::Less;
    }
};

void SetSortKeys(QTreeWidgetItem& item, const FaxRecord& record)
{
    const qint64 stamp = ((((qint64(record.year) * 13 + record.month) * 32 + record.day) * 24 + record.hour) * 60
                          + record.minute) * 60 + record.second;
    item.setData(COLUMN_DATE_TIME, kSortRole, stamp);
    item.setData(COLUMN_FAX_NUMBER, kSortRole, item.text(COLUMN_FAX_NUMBER));
    item.setData(COLUMN_STATUS, kSortRole, (record.reserved & kRecordIncomplete) ? 0x10000 : record.hangupStatus);
    item.setData(COLUMN_PAGES, kSortRole, record.pages);
    item.setData(COLUMN_DURATION, kSortRole, record.duration);
}

// The eye with a filled dot at its top-right corner: an unread fax, told apart without colour.
QIcon UnreadPicture(const QIcon& eye, const QColor& dot)
{
    QPixmap picture = eye.pixmap(16, 16);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(dot);
    painter.drawEllipse(QRectF(8.5, 0.5, 7, 7));
    return QIcon(picture);
}

// The status bar of the main window that holds `widget`, or nullptr.
QStatusBar* StatusBarOf(QWidget* widget)
{
    auto* frame = qobject_cast<QMainWindow*>(widget->window());
    return frame != nullptr ? frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

CPagora::CPagora(CFaxLog& faxLog, CFaxDoc& faxDocument, QWidget* parent)
    : CListViewEx(parent)
    , log(faxLog)
    , document(faxDocument)
{
    LoadPictures();
    eye = QIcon(":/pictures/eye16.png");
    unreadEye = UnreadPicture(eye, QColor(220, 0, 0));
    InsertColumns();
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    reloadTimer.setSingleShot(true);
    connect(&reloadTimer, &QTimer::timeout, this, &CPagora::ReloadLog);
    const auto reloadSoon = [this] { reloadTimer.start(kReloadDelayMs); };
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, reloadSoon);
    connect(&watcher, &QFileSystemWatcher::directoryChanged, this, reloadSoon);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CPagora::CommandStateChanged);
    LogContents contents;
    if (log.ReadAll(contents) && ShowRecords(contents.records))
        SelectRow(0);
    FitColumns();
    WatchLog();
}

// The list uses the application's font; the columns are as wide as their texts and headers
// need, and the last one takes the rest of the window. Rows
// keep log order until the user clicks a header; the date sorts newest first.
void CPagora::InsertColumns()
{
    setColumnCount(COLUMN_COUNT);
    QStringList headers;
    for (const ColumnFormat& column : kColumns)
        headers << LoadResString(column.header);
    setHeaderLabels(headers);
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        headerItem()->setTextAlignment(column, kColumns[column].alignment | Qt::AlignVCenter);
        header()->resizeSection(column, kColumns[column].width);
    }
    headerItem()->setData(COLUMN_DATE_TIME, Qt::InitialSortOrderRole, Qt::DescendingOrder);
    header()->setStretchLastSection(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicatorClearable(true);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
}

void CPagora::FitColumns()
{
    if (topLevelItemCount() == 0)
        return;
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    for (int column = 0; column < COLUMN_COUNT - 1; ++column) {
        int width = header()->sectionSizeHint(column);
        for (int row = 0; row < topLevelItemCount(); ++row) {
            const int room = column == 0 ? kLabelRoom : kCellRoom;
            width = std::max(width, metrics.horizontalAdvance(topLevelItem(row)->text(column)) + room);
        }
        header()->resizeSection(column, width);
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
    setSortingEnabled(false);
    for (const FaxRecord& record : records)
        AddRecordRow(record);
    setSortingEnabled(true);
    emit CommandStateChanged();
    return !records.empty();
}

void CPagora::ReloadLog()
{
    LogContents contents;
    if (!log.ReadAll(contents)) {
        reloadTimer.start(kReloadRetryMs);
        return;
    }
    WatchLog();
    const int row = SelectedRow();
    const int n = SelectedRecord();
    const FaxRecord selected = n >= 0 ? shown[static_cast<size_t>(n)] : FaxRecord {};
    const int scrolled = verticalScrollBar()->value();
    ShowRecords(contents.records);
    verticalScrollBar()->setValue(scrolled);
    if (row < 0 || contents.records.empty())
        return;
    const auto same = std::find_if(contents.records.begin(), contents.records.end(),
                                   [&selected](const FaxRecord& record) { return SameFax(record, selected); });
    if (same != contents.records.end())
        SelectRecord(static_cast<int>(same - contents.records.begin()));
    else
        SelectRow(std::min(row, topLevelItemCount() - 1));
}

void CPagora::AddRecordRow(const FaxRecord& record)
{
    auto* item = new FaxItem();
    const auto texts = CellTexts(record);
    for (int column = 0; column < COLUMN_COUNT; ++column)
        item->setText(column, texts[column]);
    item->setIcon(0, record.unread == 1 ? unreadEye : eye);
    item->setData(0, Qt::UserRole, record.unread);
    item->setData(0, kRecordRole, static_cast<int>(shown.size()));
    SetSortKeys(*item, record);
    addTopLevelItem(item);
    shown.push_back(record);
}

int CPagora::RecordOfRow(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->data(0, kRecordRole).toInt() : -1;
}

int CPagora::RowOfRecord(int n) const
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (RecordOfRow(row) == n)
            return row;
    }
    return -1;
}

int CPagora::SelectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int CPagora::SelectedRecord() const
{
    return RecordOfRow(SelectedRow());
}

bool CPagora::SelectedRowHasPages() const
{
    const int n = SelectedRecord();
    return n >= 0 && shown[static_cast<size_t>(n)].pages > 0;
}

// Selects a row without moving the focus to it.
void CPagora::SelectRow(int row)
{
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CPagora::SelectRecord(int n)
{
    SelectRow(RowOfRecord(n));
}

void CPagora::OpenRecord(int n, ViewerMode mode)
{
    switch (OpenFax(log, n, shown[static_cast<size_t>(n)], mode)) {
    case OpenResult::Opened:
        if (QTreeWidgetItem* item = topLevelItem(RowOfRecord(n))) {
            item->setData(0, Qt::UserRole, 0);
            item->setIcon(0, eye);
        }
        shown[static_cast<size_t>(n)].unread = 0;
        break;
    case OpenResult::OtherFax: ReloadLog(); break;
    case OpenResult::NotOpened: break;
    }
}

void CPagora::OnView()
{
    if (const int n = SelectedRecord(); n >= 0 && !receiving)
        OpenRecord(n, ViewerMode::View);
}

void CPagora::OnPrint()
{
    if (const int n = SelectedRecord(); n >= 0 && !receiving)
        OpenRecord(n, ViewerMode::Print);
}

// The row goes only when its record went, so rows and records stay in step; a record that is
// no longer the row's fax is left alone and the list catches up with the log.
void CPagora::OnDelete()
{
    const int row = SelectedRow();
    const int n = SelectedRecord();
    if (n < 0 || receiving)
        return;
    if (!log.DeleteRecord(n, &shown[static_cast<size_t>(n)])) {
        if (log.Error() == ESTALE) {
            ReloadLog();
            return;
        }
        char text[512];
        std::snprintf(text, sizeof text, LoadResString(IDS_LOG_NOT_REWRITTEN), LogErrorText(log.Error()).c_str());
        ShowMessage(text);
        return;
    }
    viewport()->update();
    delete takeTopLevelItem(row);
    shown.erase(shown.begin() + n);
    for (int other = 0; other < topLevelItemCount(); ++other) {
        QTreeWidgetItem* item = topLevelItem(other);
        if (const int m = item->data(0, kRecordRole).toInt(); m > n)
            item->setData(0, kRecordRole, m - 1);
    }
    if (topLevelItemCount() > 0)
        SelectRow(std::min(row, topLevelItemCount() - 1));
    emit CommandStateChanged();
}

// The download runs to its end inside the command. Meanwhile the commands are off and input
// is dropped, so nothing typed or clicked while waiting is carried out afterwards.
void CPagora::OnReceive()
{
    if (receiving)
        return;
    const int firstNewRecord = static_cast<int>(shown.size());
    receiving = true;
    emit CommandStateChanged();
    {
        const InputDrop dropInput;
        const WaitCursor waitCursor;
        CDownloadProgress progress(StatusBarOf(this), [this](const FaxRecord& record) {
            AddRecordRow(record);
            viewport()->repaint();
        });
        document.DownloadFaxes(progress);
    }
    receiving = false;
    emit CommandStateChanged();
    ShowReceiveOutcome(firstNewRecord);
}

// The first new fax is selected and brought into view, and the status bar keeps the count.
// The download reports every other outcome itself.
void CPagora::ShowReceiveOutcome(int firstNewRecord)
{
    if (document.StoredCount() > 0 && firstNewRecord < static_cast<int>(shown.size())) {
        SelectRecord(firstNewRecord);
        scrollToItem(topLevelItem(RowOfRecord(firstNewRecord)));
    }
    if (document.LastOutcome() != CFaxDoc::Outcome::Complete)
        return;
    QString text = QString::asprintf(LoadResString(IDS_FAXES_STORED), document.StoredCount());
    if (document.RecognisedCount() > 0)
        text += ' ' + QString::asprintf(LoadResString(IDS_ALREADY_STORED), document.RecognisedCount());
    if (QStatusBar* bar = StatusBarOf(this))
        bar->showMessage(text);
    ShowMessage(text.toLocal8Bit().constData(), MessageIcon::Information);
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
    if (index.isValid() && !receiving)
        OpenRecord(RecordOfRow(index.row()), ViewerMode::View);
    CListViewEx::mouseDoubleClickEvent(event);
}

// An empty list says what to do to fill it.
void CPagora::paintEvent(QPaintEvent* event)
{
    CListViewEx::paintEvent(event);
    if (topLevelItemCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap,
                     "No faxes yet. Receive fetches the faxes stored in the modem.");
}

// A fax dragged out of the list is its fax file, for a file manager or another program.
QStringList CPagora::mimeTypes() const
{
    return {"text/uri-list"};
}

QMimeData* CPagora::mimeData(const QList<QTreeWidgetItem*>& items) const
{
    QList<QUrl> urls;
    for (const QTreeWidgetItem* item : items) {
        const std::string_view path = RecordText(shown[static_cast<size_t>(item->data(0, kRecordRole).toInt())].filePath);
        if (!path.empty())
            urls << QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(path.data(), qsizetype(path.size()))).absoluteFilePath());
    }
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}
