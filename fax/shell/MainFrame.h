// The program's window "Quenmar": a menu bar, a toolbar of five buttons, the fax list and a
// status bar with one pane. It opens 515 x 415 in the middle of the screen the first time and
// where the user left it afterwards. The row commands are enabled only while they can act.
#pragma once

#include <QMainWindow>

class CFaxDoc;
class CFaxLog;
class CPagora;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame(CFaxLog& log, CFaxDoc& document);

    CPagora* View() const { return view; }
    QToolBar* ToolBar() const { return toolBar; }
    // The action of command `command` (ID_RECEIVE ... ID_SETUP), or nullptr.
    QAction* Action(int command) const;

    // Brings the program forward when it is started again: restores the window if it is
    // minimised and raises the foremost of its windows (an open dialog, or this frame).
    void ComeForward();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenuBar();
    void CreateToolBar();
    void CreateStatusBar();
    QAction* MakeAction(const char* picture, int command, const QList<QKeySequence>& shortcuts);
    void UpdateCommands();
    void OnSetup();
    void OnAbout();
    void RestoreLayout();
    void SaveLayout() const;

    CPagora* view = nullptr;
    QToolBar* toolBar = nullptr;
    QList<QAction*> commands; // Receive, View, Print, Delete, Setup: toolbar order
    QAction* quitAction = nullptr;
    QAction* aboutAction = nullptr;
};

// The top-left corner that centres a frame of `frame` size on a screen of `screen` size.
QPoint CentredPosition(const QSize& screen, const QSize& frame);
