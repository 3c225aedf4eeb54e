// The viewer's window: menus, toolbar and status bar over a PageView of one PageDocument.
#pragma once

#include <QMainWindow>

#include "FaxOrigin.h"
#include "PageDocument.h"

class FileWindowLink;
class PageView;
class QAction;
class QLabel;
class QSpinBox;
class ThumbnailPane;
class StatusPanel;
class QPrinter;
struct SaveFormat;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();

    // Opens a picture file; on failure the text to show (file name and reason), else "".
    QString OpenFile(const QString& path);
    // Shows a page (0 for the first) at the top of the view; on failure the text to show, else "".
    QString ShowPage(int32_t page);
    QString TurnPage(Turn turn);
    // Prints the pages and copies the printer's settings ask for, each page as turned; on
    // failure the text to show, else "" (also when the user cancelled).
    QString Print(const QPrinter& printer);
    // Saves the page on show, or every page, each as turned, in one of SaveFormats(); on
    // failure the text to show, else "". Over the file on show it saves as SaveTurnedPages
    // does, in the format chosen, and refuses to save fewer than all of its pages.
    QString SaveAs(const QString& path, int formatIndex, bool allPages);
    // Writes the turned pages back into the file, in its own type and coding; on failure the
    // text to show, else "".
    QString SaveTurnedPages();
    // Exports every page into a PDF file, each at its physical size; on failure the text to
    // show, else "".
    QString ExportPdf(const QString& path);
    // Exports the page on show, or every page, as PNG pictures with the page's true
    // proportions (pages after the first get "-2", "-3"... before the suffix); on failure the
    // text to show, else "".
    QString ExportPng(const QString& path, bool allPages);

    const PageDocument& Document() const { return document; }
    PageView* View() const { return view; }
    ThumbnailPane* Thumbnails() const { return thumbnails; }
    // The texts of the status bar's panels, left to right.
    QStringList StatusTexts() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateThumbnailPane();
    void RestoreSettings();
    void KeepSettings() const;
    void UpdateActions();
    void UpdateStatus();
    void ShowFailure(const QString& text);
    // Asks whether to keep the turned pages before the file is left; false when the user
    // chose to stay.
    bool MayLeaveFile();
    bool IsFileOnShow(const QString& path) const;
    QString WriteBack(const SaveFormat& format);
    void OpenFileAsked(const QString& path);
    void FollowPageOnShow(int32_t page);

    void OnOpen();
    void OnPrint();
    void OnSaveAs();
    void OnExportPdf();
    void OnExportPng();

    PageDocument document;
    FaxOrigin origin;
    PageView* view = nullptr;
    FileWindowLink* link = nullptr;
    ThumbnailPane* thumbnails = nullptr;

    QAction* openAction = nullptr;
    QAction* printAction = nullptr;
    QAction* saveAction = nullptr;
    QAction* saveAsAction = nullptr;
    QAction* exportPdfAction = nullptr;
    QAction* exportPngAction = nullptr;
    QAction* closeAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* firstAction = nullptr;
    QAction* previousAction = nullptr;
    QAction* nextAction = nullptr;
    QAction* lastAction = nullptr;
    QAction* screenDownAction = nullptr;
    QAction* screenUpAction = nullptr;
    QAction* goToPageAction = nullptr;
    QAction* thumbnailsAction = nullptr;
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

    QSpinBox* pageBox = nullptr;
    QLabel* pageCountLabel = nullptr;
    StatusPanel* pagePanel = nullptr;
    StatusPanel* zoomPanel = nullptr;
    StatusPanel* sizePanel = nullptr;
    StatusPanel* resolutionPanel = nullptr;
};
