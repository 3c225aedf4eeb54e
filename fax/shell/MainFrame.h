// The program's window "Quenmar": a toolbar of five buttons, the fax list and a status bar
// with one pane. It opens 515 x 415 in the middle of the screen.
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

    // Brings the program forward when it is started again: restores the window if it is
    // minimised and raises the foremost of its windows (an open dialog, or this frame).
    void ComeForward();

private:
    void CreateToolBar();
    void CreateStatusBar();
    QAction* AddButton(const char* picture, int command);
    void OnSetup();

    CPagora* view = nullptr;
    QToolBar* toolBar = nullptr;
};

// The top-left corner that centres a frame of `frame` size on a screen of `screen` size.
QPoint CentredPosition(const QSize& screen, const QSize& frame);
