// The fax list: one row per log record, in log order (row n shows record n), and the
// commands that work on its rows: Receive, View, Print and Delete.
#pragma once

#include "ListViewEx.h"
#include "Viewer.h"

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

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void InsertColumns();
    void LoadLog();
    int SelectedRow() const;
    void SelectRow(int row);
    void OpenRow(int row, ViewerMode mode);

    CFaxLog& log;
    CFaxDoc& document;
    QIcon eye;
};
