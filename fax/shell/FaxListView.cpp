#include "FaxListView.h"

#include "DownloadProgress.h"
#include "DownloadThread.h"
#include "FaxCommands.h"
#include "FaxDoc.h"
#include "MessageBox.h"
#include "NewFaxSettings.h"
#include "Pictures.h"
#include "StringTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardPaths>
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

// The columns the filter looks in.
constexpr int kFilteredColumns[] = {COLUMN_DATE_TIME, COLUMN_FAX_NUMBER, COLUMN_STATUS};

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

// "1 fax ...", or "%d faxes ..." with the count.
QString CountText(int singular, int plural, int count)
{
    return count == 1 ? QString(LoadResString(singular)) : QString::asprintf(LoadResString(plural), count);
}

// The status text and what it means: "Error 50: The call failed after ...".
QString StatusExplained(const FaxRecord& record)
{
    return CellTexts(record)[COLUMN_STATUS] + ": " + StatusMeaning(record);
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
    setSelectionMode(QAbstractItemView::ExtendedSelection);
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
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CPagora::ExplainSelectedStatus);
    connect(&newFaxActions, &NewFaxActions::Finished, this, [this] {
        if (const QStringList failures = newFaxActions.TakeFailures(); !failures.isEmpty())
            ShowMessage(failures.join('\n').toLocal8Bit().constData());
    });
    LogContents contents;
    if (log.ReadAll(contents) && ShowRecords(contents.records))
        SelectRow(0);
    WatchLog();
}

CPagora::~CPagora() = default;

// The list uses the application's font; the columns are as wide as their texts and headers
// need (at least their first widths), and the last one takes the rest of the window. Rows keep log order until the user
// clicks a header; the date sorts newest first. A width the user sets by dragging a divider
// stays; a double click on the divider fits the column again.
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
    connect(header(), &QHeaderView::sectionResized, this, [this](int column) {
        if (!fitting && column < COLUMN_COUNT - 1)
            handSized[static_cast<size_t>(column)] = true;
    });
    // Runs after the list's own fitting of the column, which counts as sized by hand.
    connect(header(), &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        if (column < COLUMN_COUNT)
            handSized[static_cast<size_t>(column)] = false;
    });
}

void CPagora::FitColumns()
{
    fitting = true;
    for (int column = 0; column < COLUMN_COUNT - 1; ++column) {
        if (!handSized[static_cast<size_t>(column)])
            header()->resizeSection(column, std::max(kColumns[column].width, sizeHintForColumn(column)));
    }
    fitting = false;
}

QByteArray CPagora::ColumnState() const
{
    return header()->saveState();
}

QList<int> CPagora::HandSizedColumns() const
{
    QList<int> columns;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        if (handSized[static_cast<size_t>(column)])
            columns << column;
    }
    return columns;
}

void CPagora::RestoreColumns(const QByteArray& state, const QList<int>& handSizedColumns)
{
    fitting = true;
    header()->restoreState(state);
    fitting = false;
    for (int column = 0; column < COLUMN_COUNT; ++column)
        handSized[static_cast<size_t>(column)] = handSizedColumns.contains(column);
    FitColumns();
}

int CPagora::TypicalRowWidth() const
{
    FaxRecord record {};
    record.year = 2026;
    record.month = 12;
    record.day = 28;
    record.hour = 23;
    record.minute = 58;
    record.hangupStatus = 65535;
    record.pages = 999;
    record.duration = 5999;
    SetRecordText(record.faxNumber, "+88 888 8888 8888888");
    const auto texts = CellTexts(record);
    int width = frameWidth() * 2 + verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        int needed = std::max({kColumns[column].width, header()->sectionSizeHint(column),
                               ColumnWidthFor(column, texts[column])});
        if (column == COLUMN_STATUS)
            needed = std::max(needed, ColumnWidthFor(column, LoadResString(IDS_STATUS_INCOMPLETE)));
        width += needed;
    }
    return width;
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
        AppendRow(record);
    setSortingEnabled(true);
    ApplyFilter();
    FitColumns();
    emit CommandStateChanged();
    return !records.empty();
}

void CPagora::ReloadLog()
{
    // A download adds its rows as it appends their records; the log is read again after it.
    if (receiving) {
        reloadTimer.start(kReloadRetryMs);
        return;
    }
    LogContents contents;
    if (!log.ReadAll(contents)) {
        reloadTimer.start(kReloadRetryMs);
        return;
    }
    WatchLog();
    const int row = SelectedRow();
    std::vector<FaxRecord> selected;
    for (int n : SelectedRecords())
        selected.push_back(shown[static_cast<size_t>(n)]);
    const int scrolled = verticalScrollBar()->value();
    // A download of its own adds its rows itself; a fax appended otherwise came from another.
    const bool arrived = !receiving && contents.records.size() > shown.size()
        && std::none_of(shown.begin(), shown.end(),
                        [&contents](const FaxRecord& fax) { return SameFax(fax, contents.records.back()); });
    ShowRecords(contents.records);
    verticalScrollBar()->setValue(scrolled);
    const int newest = static_cast<int>(shown.size()) - 1;
    if (arrived && QApplication::activeModalWidget() == nullptr && !topLevelItem(RowOfRecord(newest))->isHidden()) {
        SelectRecords({newest});
        return;
    }
    if (row < 0 || contents.records.empty())
        return;
    std::vector<int> same;
    for (const FaxRecord& fax : selected) {
        const auto found = std::find_if(contents.records.begin(), contents.records.end(),
                                        [&fax](const FaxRecord& record) { return SameFax(record, fax); });
        if (found != contents.records.end())
            same.push_back(static_cast<int>(found - contents.records.begin()));
    }
    if (!same.empty())
        SelectRecords(same);
    else
        SelectRow(std::min(row, topLevelItemCount() - 1));
}

void CPagora::AddRecordRow(const FaxRecord& record)
{
    AppendRow(record);
    const int row = RowOfRecord(static_cast<int>(shown.size()) - 1);
    topLevelItem(row)->setHidden(!Matches(row));
    FitColumns();
}

void CPagora::AppendRow(const FaxRecord& record)
{
    auto* item = new FaxItem();
    const auto texts = CellTexts(record);
    for (int column = 0; column < COLUMN_COUNT; ++column)
        item->setText(column, texts[column]);
    item->setToolTip(COLUMN_STATUS, StatusExplained(record));
    item->setIcon(0, record.unread == 1 ? unreadEye : eye);
    item->setData(0, Qt::UserRole, record.unread);
    item->setData(0, kRecordRole, static_cast<int>(shown.size()));
    SetSortKeys(*item, record);
    addTopLevelItem(item);
    shown.push_back(record);
}

void CPagora::SetFilter(const QString& text)
{
    filter = text.trimmed();
    ApplyFilter();
}

bool CPagora::Matches(int row) const
{
    if (filter.isEmpty())
        return true;
    const QTreeWidgetItem* item = topLevelItem(row);
    for (int column : kFilteredColumns) {
        if (item->text(column).contains(filter, Qt::CaseInsensitive))
            return true;
    }
    return IsoDateTime(shown[static_cast<size_t>(RecordOfRow(row))]).contains(filter, Qt::CaseInsensitive);
}

// A row the filter hides is no longer selected, so no command acts on a fax out of sight.
void CPagora::ApplyFilter()
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        item->setHidden(!Matches(row));
        if (item->isHidden() && item->isSelected())
            item->setSelected(false);
    }
    emit CommandStateChanged();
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
    int first = -1;
    for (const QModelIndex& index : rows)
        first = first < 0 ? index.row() : std::min(first, index.row());
    return first;
}

// The records of the selected rows that the filter shows, in the order the rows show them.
std::vector<int> CPagora::SelectedRecords() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        if (!isRowHidden(index.row(), QModelIndex()))
            rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    std::vector<int> records;
    for (int row : rows)
        records.push_back(RecordOfRow(row));
    return records;
}

int CPagora::UnreadCount() const
{
    return static_cast<int>(std::count_if(shown.begin(), shown.end(), [](const FaxRecord& fax) { return fax.unread == 1; }));
}

bool CPagora::SelectionHasPages() const
{
    const std::vector<int> records = SelectedRecords();
    return std::any_of(records.begin(), records.end(), [this](int n) { return shown[static_cast<size_t>(n)].pages > 0; });
}

bool CPagora::SelectionHasUnread() const
{
    const std::vector<int> records = SelectedRecords();
    return std::any_of(records.begin(), records.end(), [this](int n) { return shown[static_cast<size_t>(n)].unread == 1; });
}

bool CPagora::SelectionHasRead() const
{
    const std::vector<int> records = SelectedRecords();
    return std::any_of(records.begin(), records.end(), [this](int n) { return shown[static_cast<size_t>(n)].unread != 1; });
}

// Selects a row without moving the focus to it.
void CPagora::SelectRow(int row)
{
    selectionModel()->select(model()->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Selects the rows of `records`, the first of them current and brought into view with the last.
void CPagora::SelectRecords(const std::vector<int>& records)
{
    QItemSelection selection;
    for (int n : records) {
        const QModelIndex index = model()->index(RowOfRecord(n), 0);
        selection.select(index, index);
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (records.empty())
        return;
    const QModelIndex first = model()->index(RowOfRecord(records.front()), 0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    scrollTo(model()->index(RowOfRecord(records.back()), 0));
    scrollTo(first);
}

// The status bar says what the status of the one selected fax means, when it is not OK.
void CPagora::ExplainSelectedStatus()
{
    const std::vector<int> records = SelectedRecords();
    if (records.size() != 1)
        return;
    const FaxRecord& record = shown[static_cast<size_t>(records.front())];
    if (record.hangupStatus != 0 || (record.reserved & kRecordIncomplete))
        emit StatusNote(StatusExplained(record));
}

void CPagora::ShowUnreadMark(int n)
{
    const int unread = shown[static_cast<size_t>(n)].unread;
    if (QTreeWidgetItem* item = topLevelItem(RowOfRecord(n))) {
        item->setData(0, Qt::UserRole, unread);
        item->setIcon(0, unread == 1 ? unreadEye : eye);
    }
}

// True when the viewer started; false when the user was told why not, or the row's record is
// another fax now (the list then catches up with the log).
bool CPagora::OpenRecord(int n, ViewerMode mode)
{
    switch (OpenFax(log, n, shown[static_cast<size_t>(n)], mode)) {
    case OpenResult::Opened:
        shown[static_cast<size_t>(n)].unread = 0;
        ShowUnreadMark(n);
        emit CommandStateChanged();
        return true;
    case OpenResult::OtherFax: ReloadLog(); return false;
    case OpenResult::NotOpened: return false;
    }
    return false;
}

// Every selected fax with pages goes to the viewer, each in a window of its own; the first that
// cannot stops the rest. A single fax without pages is told as such.
void CPagora::OpenSelection(ViewerMode mode)
{
    const std::vector<int> records = SelectedRecords();
    if (receiving)
        return;
    for (int n : records) {
        if (records.size() > 1 && shown[static_cast<size_t>(n)].pages <= 0)
            continue;
        if (!OpenRecord(n, mode))
            return;
    }
}

void CPagora::OnView()
{
    OpenSelection(ViewerMode::View);
}

void CPagora::OnPrint()
{
    OpenSelection(ViewerMode::Print);
}

void CPagora::OnSaveCopy()
{
    const std::vector<int> records = SelectedRecords();
    if (records.size() != 1 || receiving)
        return;
    const FaxRecord& record = shown[static_cast<size_t>(records.front())];
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString target = QFileDialog::getSaveFileName(this, "Save a Copy of the Fax", folder + "/" + CopyName(record),
                                                        "TIFF pictures (*.tif *.tiff)");
    if (!target.isEmpty() && SaveFaxCopy(record, target))
        emit StatusNote(QString::asprintf(LoadResString(IDS_COPY_SAVED), target.toLocal8Bit().constData()));
}

void CPagora::MarkSelection(int unread)
{
    if (receiving)
        return;
    for (int n : SelectedRecords()) {
        FaxRecord& record = shown[static_cast<size_t>(n)];
        if (record.unread == unread)
            continue;
        if (!MarkFax(log, n, record, unread)) {
            ReloadLog();
            return;
        }
        record.unread = unread;
        ShowUnreadMark(n);
    }
    viewport()->update();
    emit CommandStateChanged();
}

void CPagora::OnMarkUnread()
{
    MarkSelection(1);
}

void CPagora::OnMarkRead()
{
    MarkSelection(0);
}

// The rows go only when their records went, so rows and records stay in step; records that are
// no longer the rows' faxes are left alone and the list catches up with the log. A fax whose
// file cannot go to the trash stays, and the user is told why.
void CPagora::OnDelete()
{
    const int row = SelectedRow();
    const std::vector<int> records = SelectedRecords();
    if (records.empty() || receiving)
        return;
    std::vector<DeletedFax> faxes;
    for (int n : records)
        faxes.push_back(DeletedFax {n, shown[static_cast<size_t>(n)], {}, 0});
    if (!log.DeleteFaxes(faxes)) {
        if (log.Error() == ESTALE) {
            ReloadLog();
            return;
        }
        char text[512];
        std::snprintf(text, sizeof text, LoadResString(IDS_LOG_NOT_REWRITTEN), LogErrorText(log.Error()).c_str());
        ShowMessage(text);
        return;
    }
    std::vector<DeletedFax> deleted;
    std::copy_if(faxes.begin(), faxes.end(), std::back_inserter(deleted), [](const DeletedFax& fax) { return fax.error == 0; });
    TellNotDeleted(faxes);
    if (deleted.empty())
        return;
    std::vector<int> gone;
    for (const DeletedFax& fax : deleted)
        gone.push_back(fax.n);
    RemoveRecordRows(gone);
    undoable = std::move(deleted);
    if (topLevelItemCount() > 0)
        SelectRow(std::min(row, topLevelItemCount() - 1));
    FitColumns();
    emit StatusNote(CountText(IDS_FAX_DELETED, IDS_FAXES_DELETED, static_cast<int>(undoable.size())));
    emit CommandStateChanged();
}

void CPagora::TellNotDeleted(const std::vector<DeletedFax>& faxes)
{
    QStringList reasons;
    for (const DeletedFax& fax : faxes) {
        if (fax.error == 0)
            continue;
        const auto texts = CellTexts(fax.record);
        reasons << QString::asprintf(LoadResString(IDS_NOT_TRASHED),
                                     (texts[COLUMN_DATE_TIME] + ", " + texts[COLUMN_FAX_NUMBER]).toLocal8Bit().constData(),
                                     TrashErrorText(fax.error).c_str());
    }
    if (!reasons.isEmpty())
        ShowMessage(reasons.join('\n').toLocal8Bit().constData());
}

// Removes the rows of `records` (numbers of the log before they went) and renumbers the rest.
void CPagora::RemoveRecordRows(const std::vector<int>& records)
{
    std::vector<int> newNumber(shown.size(), -1);
    std::vector<FaxRecord> kept;
    for (size_t n = 0; n < shown.size(); ++n) {
        if (std::find(records.begin(), records.end(), static_cast<int>(n)) != records.end())
            continue;
        newNumber[n] = static_cast<int>(kept.size());
        kept.push_back(shown[n]);
    }
    viewport()->update();
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        const int n = newNumber[static_cast<size_t>(RecordOfRow(row))];
        if (n < 0)
            delete takeTopLevelItem(row);
        else
            topLevelItem(row)->setData(0, kRecordRole, n);
    }
    shown = std::move(kept);
}

// All or nothing: when a file has left the trash or another file took its place, nothing is put
// back and the user is told which; the Undo is then gone, since it can never work.
void CPagora::OnUndoDelete()
{
    if (undoable.empty() || receiving)
        return;
    if (!log.RestoreFaxes(undoable)) {
        const auto failed = std::find_if(undoable.begin(), undoable.end(), [](const DeletedFax& fax) { return fax.error != 0; });
        char text[1024];
        if (failed != undoable.end()) {
            std::snprintf(text, sizeof text, LoadResString(IDS_NOT_RESTORED), failed->file.original.c_str(),
                          TrashErrorText(failed->error).c_str());
            undoable.clear();
            emit CommandStateChanged();
        } else {
            std::snprintf(text, sizeof text, LoadResString(IDS_LOG_NOT_REWRITTEN), LogErrorText(log.Error()).c_str());
        }
        ShowMessage(text);
        return;
    }
    const std::vector<DeletedFax> restored = std::move(undoable);
    undoable.clear();
    LogContents contents;
    if (log.ReadAll(contents))
        ShowRecords(contents.records);
    std::vector<int> back;
    for (const DeletedFax& fax : restored) {
        for (size_t n = 0; n < shown.size(); ++n) {
            if (SameFax(shown[n], fax.record))
                back.push_back(static_cast<int>(n));
        }
    }
    std::sort(back.begin(), back.end(), [this](int a, int b) { return RowOfRecord(a) < RowOfRecord(b); });
    SelectRecords(back);
    emit StatusNote(CountText(IDS_FAX_RESTORED, IDS_FAXES_RESTORED, static_cast<int>(restored.size())));
    emit CommandStateChanged();
}

void CPagora::OnReceive()
{
    if (receiving)
        return;
    firstNewRecord = static_cast<int>(shown.size());
    receiving = true;
    emit CommandStateChanged();
    progress = std::make_unique<CDownloadProgress>(StatusBarOf(this),
                                                   [this](const FaxRecord& record) { AddRecordRow(record); });
    download = std::make_unique<CDownloadThread>(document, *progress, this, [this] { OnReceiveEnded(); });
}

void CPagora::OnStopReceive()
{
    if (download == nullptr)
        return;
    download->Stop();
    progress->Stopping();
}

// The download's warnings come once it has ended, while the commands are still off; then the
// commands are on again and the outcome is told.
void CPagora::OnReceiveEnded()
{
    download.reset();
    progress->ShowWarnings();
    const std::string information = progress->Information();
    const bool portChoiceWanted = progress->PortChoiceWanted();
    progress.reset();
    receiving = false;
    emit CommandStateChanged();
    ShowReceiveOutcome(information);
    emit ReceiveEnded();
    if (portChoiceWanted)
        emit PortChoiceWanted();
}

// The new faxes are selected and brought into view and get the actions chosen for new faxes. A
// download that went well, found no faxes, was stopped or found another download running says so
// in the status bar; its failures were told in message boxes.
void CPagora::ShowReceiveOutcome(const std::string& information)
{
    std::vector<int> added;
    std::vector<FaxRecord> stored;
    for (int n = firstNewRecord; n < static_cast<int>(shown.size()); ++n) {
        added.push_back(n);
        stored.push_back(shown[static_cast<size_t>(n)]);
    }
    if (!added.empty())
        SelectRecords(added);
    newFaxActions.Run(stored, LoadNewFaxSettings());
    switch (document.LastOutcome()) {
    case CFaxDoc::Outcome::Complete: {
        QString text = CountText(IDS_FAX_STORED, IDS_FAXES_STORED, document.StoredCount());
        if (document.RecognisedCount() > 0)
            text += ' ' + QString::asprintf(LoadResString(IDS_ALREADY_STORED), document.RecognisedCount());
        emit StatusNote(text);
        break;
    }
    case CFaxDoc::Outcome::NoFaxes:
    case CFaxDoc::Outcome::Stopped:
    case CFaxDoc::Outcome::Busy: emit StatusNote(QString::fromLocal8Bit(information.c_str())); break;
    case CFaxDoc::Outcome::NoFolder:
    case CFaxDoc::Outcome::NoModem:
    case CFaxDoc::Outcome::Incomplete:
    case CFaxDoc::Outcome::Failed: break;
    }
}

// The sorted column, else the fax number: what type-ahead looks in.
int CPagora::TypeAheadColumn() const
{
    const int sorted = header()->sortIndicatorSection();
    return sorted >= 0 && sorted < COLUMN_COUNT ? sorted : COLUMN_FAX_NUMBER;
}

// Keys typed in quick succession make one text; the first shown row after the current one
// whose text starts with it becomes the selection (the current one itself while the text grows).
void CPagora::keyboardSearch(const QString& search)
{
    if (search.isEmpty())
        return;
    if (!typedTimer.isValid() || typedTimer.elapsed() > QApplication::keyboardInputInterval())
        typed.clear();
    typedTimer.start();
    typed += search;
    const int rows = topLevelItemCount();
    const int current = std::max(currentIndex().row(), 0);
    const int start = typed.size() > 1 ? current : current + 1;
    const int column = TypeAheadColumn();
    for (int step = 0; step < rows; ++step) {
        const int row = (start + step) % rows;
        const QTreeWidgetItem* item = topLevelItem(row);
        if (!item->isHidden() && item->text(column).startsWith(typed, Qt::CaseInsensitive)) {
            const QModelIndex index = model()->index(row, 0);
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            scrollTo(index);
            return;
        }
    }
}

// The menu key and Shift+F10 open the context menu at the current row.
void CPagora::keyPressEvent(QKeyEvent* event)
{
    const bool menuKey = event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (!menuKey) {
        CListViewEx::keyPressEvent(event);
        return;
    }
    const QRect current = visualRect(currentIndex());
    emit customContextMenuRequested(current.isValid() ? current.center() : QPoint(0, 0));
    event->accept();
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
