// The fax list: one row per log record and the commands that work on its rows: Receive,
// View, Print and Delete. The rows come in log order; a click on a column header sorts them
// by that column (the date newest first), and every row keeps the number of the record it
// shows. The list follows the log file: when another program changes it, the rows are
// rebuilt with the selection kept on the same fax, and every row command first checks that
// the row's record is still that fax.
#pragma once

#include "FaxRecord.h"
#include "ListViewEx.h"
#include "Viewer.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include <vector>

class CFaxDoc;
class CFaxLog;
struct FaxRecord;

class CPagora : public CListViewEx {
    Q_OBJECT

public:
    CPagora(CFaxLog& log, CFaxDoc& document, QWidget* parent = nullptr);

    // Appends the row of a record just appended to the log; neither selects nor scrolls.
    void AddRecordRow(const FaxRecord& record);

    void OnReceive();
    void OnView();
    void OnPrint();
    void OnDelete();

    // Rebuilds the rows from the log, keeping the selected fax selected. A log that cannot be
    // read leaves the rows as they are and is tried again a little later.
    void ReloadLog();

    // What the commands can act on now.
    bool Receiving() const { return receiving; }
    bool HasSelectedRow() const { return SelectedRecord() >= 0; }
    bool SelectedRowHasPages() const;

    // The number of the log record that row `row` shows.
    int RecordOfRow(int row) const;

signals:
    // The selection, the rows or a download's start or end changed what the commands can do.
    void CommandStateChanged();

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    void InsertColumns();
    void FitColumns();
    void WatchLog();
    bool ShowRecords(const std::vector<FaxRecord>& records);
    int SelectedRow() const;
    int SelectedRecord() const;
    int RowOfRecord(int n) const;
    void SelectRecord(int n);
    void SelectRow(int row);
    void OpenRecord(int n, ViewerMode mode);
    void ShowReceiveOutcome(int firstNewRecord);

    CFaxLog& log;
    CFaxDoc& document;
    QIcon eye;
    QIcon unreadEye;
    std::vector<FaxRecord> shown; // the records the rows show, in log order
    bool receiving = false;
    QFileSystemWatcher watcher;
    QTimer reloadTimer;
};
