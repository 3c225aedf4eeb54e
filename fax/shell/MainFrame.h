// The program's window "Quenmar": a menu bar, a toolbar of five buttons and a filter box, the
// fax list with its context menu, and a status bar that tells the outcome of the last command
// (with an Undo button after a Delete) and the progress of a download (with a Cancel button;
// Esc stops the download too). The title counts the unread faxes: "Quenmar (2 unread)". The
// first time it opens in the middle of the screen, wide enough for a typical row of the list;
// afterwards where the user left it. The commands are enabled only while they can act. Closing
// the window during a download asks first.
#pragma once

#include <QMainWindow>

class CFaxDoc;
class CFaxLog;
class CPagora;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    CMainFrame(CFaxLog& log, CFaxDoc& document);

    CPagora* View() const { return view; }
    QToolBar* ToolBar() const { return toolBar; }
    QLineEdit* FilterBox() const { return filterBox; }
    // The action of command `command` (ID_RECEIVE ... ID_SETUP), or nullptr.
    QAction* Action(int command) const;
    QAction* UndoAction() const { return undoAction; }
    QPushButton* UndoButton() const { return undoButton; }
    QAction* StopAction() const { return stopAction; }
    QPushButton* CancelButton() const { return cancelButton; }
    // What the status bar tells now.
    QString StatusNote() const;

    // Brings the program forward when it is started again: restores the window if it is
    // minimised and raises the foremost of its windows (an open dialog, or this frame).
    void ComeForward();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateMenuBar();
    void CreateToolBar();
    void CreateFilterBar();
    void CreateStatusBar();
    QAction* MakeAction(const char* picture, int command, const QList<QKeySequence>& shortcuts);
    QAction* MakeMenuAction(const QString& text, const QKeySequence& shortcut, void (CPagora::*command)());
    void UpdateCommands();
    void UpdateTitle();
    void ShowContextMenu(const QPoint& position);
    void ShowStatusNote(const QString& text);
    void OnReceiveEnded();
    void OnSetup();
    void OnChoosePort();
    void OnAbout();
    void RestoreLayout();
    void SaveLayout() const;

    CPagora* view = nullptr;
    QToolBar* toolBar = nullptr;
    QLineEdit* filterBox = nullptr;
    QLabel* statusNote = nullptr;
    QPushButton* undoButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QList<QAction*> commands; // Receive, View, Print, Delete, Setup: toolbar order
    QAction* saveCopyAction = nullptr;
    QAction* markUnreadAction = nullptr;
    QAction* markReadAction = nullptr;
    QAction* undoAction = nullptr;
    QAction* stopAction = nullptr;
    QAction* findAction = nullptr;
    QAction* selectAllAction = nullptr;
    QAction* portAction = nullptr;
    QAction* newFaxesAction = nullptr;
    QAction* autoCheckAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* aboutAction = nullptr;
    bool closeWhenStopped = false; // the user chose to stop the download and close
};

// The top-left corner that centres a frame of `frame` size on a screen of `screen` size.
QPoint CentredPosition(const QSize& screen, const QSize& frame);
