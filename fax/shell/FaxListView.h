// The fax list: one row per log record and the commands that work on its rows: Receive,
// View, Print, Save a copy, Mark as read or unread, Delete and its Undo. The rows come in log
// order; a click on a column header sorts them by that column (the date newest first), and
// every row keeps the number of the record it shows. Several rows can be selected; the row
// commands act on all of them. A filter hides the rows whose number, status and date do not
// hold its text, and typing in the list goes to the first row whose text in the sorted
// column (else the fax number) starts with what was typed. The columns fit their texts
// whenever the rows change, except those the user sized by hand. The list follows the log
// file: when another program changes it, the rows are rebuilt with the selection kept on the
// same faxes, and every row command first checks that the row's record is still that fax. A
// fax that another download (the background check) adds is selected and shown, unless the
// user is busy in a dialog. The faxes that Receive stores get the actions chosen for new
// faxes; those that fail are told in a message.
#pragma once

#include "CellTexts.h"
#include "FaxActions.h"
#include "FaxLog.h"
#include "ListViewEx.h"
#include "Viewer.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

class CDownloadProgress;
class CDownloadThread;
class CFaxDoc;
struct FaxRecord;

class CPagora : public CListViewEx {
    Q_OBJECT

public:
    CPagora(CFaxLog& log, CFaxDoc& document, QWidget* parent = nullptr);
    // Stops a download that still runs and waits for its end.
    ~CPagora() override;

    // Appends the row of a record just appended to the log; neither selects nor scrolls.
    void AddRecordRow(const FaxRecord& record);

    // Starts the download on a thread of its own and returns; the window stays alive meanwhile,
    // with every command off but the stop. ReceiveEnded follows its end.
    void OnReceive();
    // Asks a running download to stop after the exchange with the modem under way.
    void OnStopReceive();
    void OnView();
    void OnPrint();
    void OnSaveCopy();
    void OnMarkUnread();
    void OnMarkRead();
    void OnDelete();
    // Puts back the faxes of the last Delete: their files from the trash, their records in place.
    void OnUndoDelete();

    // Rebuilds the rows from the log, keeping the selected faxes selected. A log that cannot be
    // read leaves the rows as they are and is tried again a little later.
    void ReloadLog();

    // Shows only the rows whose fax number, status or date (as shown, or as YYYY-MM-DD)
    // hold `text`, in any case; an empty text shows every row.
    void SetFilter(const QString& text);

    // What the commands can act on now.
    bool Receiving() const { return receiving; }
    bool HasSelectedRow() const { return !SelectedRecords().empty(); }
    int SelectedCount() const { return static_cast<int>(SelectedRecords().size()); }
    bool SelectionHasPages() const;
    bool SelectionHasUnread() const;
    bool SelectionHasRead() const;
    bool CanUndoDelete() const { return !undoable.empty(); }
    int UnreadCount() const;

    // The number of the log record that row `row` shows.
    int RecordOfRow(int row) const;

    // The columns' widths and sorting, and which widths the user set by hand; the other
    // columns are fitted to their texts.
    QByteArray ColumnState() const;
    QList<int> HandSizedColumns() const;
    void RestoreColumns(const QByteArray& state, const QList<int>& handSized);

    // The width the list needs to show a typical row whole: the longest date and status, a
    // station identification of the full 20 characters.
    int TypicalRowWidth() const;

signals:
    // The selection, the rows or a download's start or end changed what the commands can do.
    void CommandStateChanged();
    // A line for the status bar: the outcome of a command, or what the selected fax's status means.
    void StatusNote(const QString& text);
    // Receive found no modem, and the user chose to pick the port.
    void PortChoiceWanted();
    // A download has ended and its outcome was told.
    void ReceiveEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void keyboardSearch(const QString& search) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    void InsertColumns();
    void FitColumns();
    void WatchLog();
    bool ShowRecords(const std::vector<FaxRecord>& records);
    void AppendRow(const FaxRecord& record);
    bool Matches(int row) const;
    void ApplyFilter();
    int SelectedRow() const;
    std::vector<int> SelectedRecords() const;
    int RowOfRecord(int n) const;
    void SelectRecords(const std::vector<int>& records);
    void SelectRow(int row);
    bool OpenRecord(int n, ViewerMode mode);
    void OpenSelection(ViewerMode mode);
    void MarkSelection(int unread);
    void ShowUnreadMark(int n);
    void RemoveRecordRows(const std::vector<int>& records);
    void TellNotDeleted(const std::vector<DeletedFax>& faxes);
    void ExplainSelectedStatus();
    void OnReceiveEnded();
    void ShowReceiveOutcome(const std::string& information);
    int TypeAheadColumn() const;

    CFaxLog& log;
    CFaxDoc& document;
    QIcon eye;
    QIcon unreadEye;
    std::vector<FaxRecord> shown; // the records the rows show, in log order
    std::vector<DeletedFax> undoable; // the faxes of the last Delete
    QString filter;
    std::array<bool, COLUMN_COUNT> handSized {}; // widths the user set; the others are fitted
    bool fitting = false; // the widths change by the program, not by the user
    QString typed;        // the type-ahead text so far
    QElapsedTimer typedTimer;
    bool receiving = false;
    int firstNewRecord = 0; // of the running download: the rows it adds come from here on
    std::unique_ptr<CDownloadProgress> progress;
    std::unique_ptr<CDownloadThread> download; // after `progress`, which it tells until it has ended
    QFileSystemWatcher watcher;
    QTimer reloadTimer;
    NewFaxActions newFaxActions;
};
