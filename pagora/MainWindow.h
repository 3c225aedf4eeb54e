// The viewer's window: menus, toolbar and status bar over a PageView of one PageDocument.
#pragma once

#include <QMainWindow>

#include "PageDocument.h"

class PageView;
class QAction;
class StatusPanel;
class QPrinter;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();

    // Opens a picture file; on failure the text to show (file name and reason), else "".
    QString OpenFile(const QString& path);
    // Shows a page (0 for the first); on failure the text to show, else "".
    QString ShowPage(int32_t page);
    QString TurnPage(Turn turn);
    // Prints on the printer's destination: every page, or only the page on show as turned;
    // on failure the text to show, else "" (also when the user cancelled).
    QString Print(const QPrinter& printer, bool pageOnShow);
    // Saves the page on show as turned, or every page, in one of SaveFormats(); on failure
    // the text to show, else "".
    QString SaveAs(const QString& path, int formatIndex, bool allPages);

    const PageDocument& Document() const { return document; }
    PageView* View() const { return view; }
    // The texts of the status bar's panels, left to right.
    QStringList StatusTexts() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void UpdateActions();
    void UpdateStatus();
    void ShowFailure(const QString& text);

    void OnOpen();
    void OnPrint();
    void OnSaveAs();

    PageDocument document;
    PageView* view = nullptr;

    QAction* openAction = nullptr;
    QAction* printAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* closeAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* firstAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* nextAction = nullptr;
    QAction* lastAction = nullptr;
    QAction* fitWidthAction = nullptr;
    QAction* fitPageAction = nullptr;
    QAction* actualSizeAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* rotateLeftAction = nullptr;
    QAction* rotateRightAction = nullptr;
    QAction* halfTurnAction = nullptr;
    QAction* mirrorHorizontallyAction = nullptr;
    QAction* mirrorVerticallyAction = nullptr;

    StatusPanel* pagePanel = nullptr;
    StatusPanel* zoomPanel = nullptr;
    StatusPanel* sizePanel = nullptr;
    StatusPanel* resolutionPanel = nullptr;
};
