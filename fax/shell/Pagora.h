// The fax list: one row per log record, in log order (row n shows record n), and the
// commands that work on its rows: Receive, View, Print and Delete. The list follows the log
// file: when another program changes it, the rows are rebuilt with the selection kept on the
// same fax, and every row command first checks that the row's record is still that fax.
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

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void InsertColumns();
    void WatchLog();
    bool ShowRecords(const std::vector<FaxRecord>& records);
    int SelectedRow() const;
    void SelectRow(int row);
    void OpenRow(int row, ViewerMode mode);

    CFaxLog& log;
    CFaxDoc& document;
    QIcon eye;
    std::vector<FaxRecord> shown; // the record of each row, in row order
    QFileSystemWatcher watcher;
    QTimer reloadTimer;
};
