/*
 * Shows one open fax document in a page view with a thumbnail dock, menus, a tool bar and status
 * panels, and routes each user command to a method of the window. Command methods return a failure
 * sentence, empty on success, which the caller passes to ShowFailure. After a change of file, page
 * or turn they call UpdateActions and UpdateStatus so the controls match the document. Turned
 * pages stay unsaved until WriteBack stores them over the file and reopens it. FileWindowLink
 * keeps one window per file, and window settings are read at start and written on close.
 */
#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>

#include <cmath>

#include "ErrorText.h"
#include "FileWindowLink.h"
#include "PageExport.h"
#include "PagePrinting.h"
#include "PageSaving.h"
#include "PageView.h"
#include "StatusPanel.h"
#include "ThumbnailPane.h"
#include "ToolIcons.h"
#include "WindowSettings.h"

namespace {

const char* const PROGRAM_NAME = "Pagora";
const QSize FIRST_SIZE(900, 1000);

QString Failure(const QString& path, int32_t code)
{
    // Prefixes the file name only, e.g. "fax1.tif: The file cannot be opened."
    return QObject::tr("%1: %2").arg(QFileInfo(path).fileName(), ErrorText(code));
}

}

MainWindow::MainWindow()
{
    view = new PageView(document, this);
    setCentralWidget(view);
    setAcceptDrops(true);
    link = new FileWindowLink(this);
    connect(link, &FileWindowLink::RaiseWanted, this, [this] {
        // The minimized bit is cleared first, so a minimized window is restored before it is
        // raised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    });
    // The pane must exist before CreateActions, which takes the toggle action from the thumbnails'
    // parent dock.
    CreateThumbnailPane();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    connect(view, &PageView::ZoomChanged, this, &MainWindow::UpdateStatus);
    connect(view, &PageView::PageOnShowChanged, this, &MainWindow::FollowPageOnShow);
    setWindowTitle(PROGRAM_NAME);
    // Settings are applied after the view exists, since they set its zoom; UpdateActions then
    // disables every document command while nothing is open.
    RestoreSettings();
    UpdateActions();
    UpdateStatus();
}

void MainWindow::CreateActions()
{
    // The slot may be a member pointer or a lambda; the icon is drawn for the window's palette.
    auto action = [this](const QString& icon, const QString& text, const QList<QKeySequence>& keys, auto slot) {
        auto* made = new QAction(ToolIcon(icon, palette()), text, this);
        made->setShortcuts(keys);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    // An empty text means success, so nothing is shown.
    auto report = [this](const QString& failure) {
        if (!failure.isEmpty())
            ShowFailure(failure);
    };
    openAction = action("document-open", tr("&Open..."), {QKeySequence::Open}, &MainWindow::OnOpen);
    // Save writes nothing when no page is turned; SaveTurnedPages then returns an empty text.
    saveAction = action("document-save", tr("&Save"), {QKeySequence::Save}, [this, report] { report(SaveTurnedPages()); });
    // Ctrl+Shift+S, Ctrl+W and Ctrl+Q also where the platform's key scheme names other keys
    // for these, or none.
    saveAsAction = action("document-save-as", tr("Save &As..."), {Qt::CTRL | Qt::SHIFT | Qt::Key_S}, &MainWindow::OnSaveAs);
    exportPdfAction = action({}, tr("Export as P&DF..."), {}, &MainWindow::OnExportPdf);
    exportPngAction = action({}, tr("Export as P&NG..."), {}, &MainWindow::OnExportPng);
    printAction = action("document-print", tr("&Print..."), {QKeySequence::Print}, &MainWindow::OnPrint);
    // Close and Exit both close the window, so closeEvent still offers to save turned pages.
    closeAction = action({}, tr("&Close"), {Qt::CTRL | Qt::Key_W}, &QWidget::close);
    quitAction = action({}, tr("E&xit"), {Qt::CTRL | Qt::Key_Q}, &QWidget::close);

    auto pageAction = [&](const QString& icon, const QString& text, QList<QKeySequence> keys, auto target) {
        // The target is computed from the document when the action fires; Previous on page 0 asks
        // for page -1, which ShowPage ignores.
        return action(icon, text, keys, [this, target, report] { report(ShowPage(target(document))); });
    };
    firstAction = pageAction("go-first", tr("&First Page"), {Qt::Key_Home}, [](const PageDocument&) { return 0; });
    previousAction = pageAction("go-previous", tr("&Previous Page"), {Qt::CTRL | Qt::Key_PageUp},
                                [](const PageDocument& d) { return d.Page() - 1; });
    nextAction = pageAction("go-next", tr("&Next Page"), {Qt::CTRL | Qt::Key_PageDown},
                            [](const PageDocument& d) { return d.Page() + 1; });
    lastAction = pageAction("go-last", tr("&Last Page"), {Qt::Key_End}, [](const PageDocument& d) { return d.PageCount() - 1; });
    screenDownAction = action({}, tr("Scroll &Down"), {Qt::Key_PageDown, Qt::Key_Space}, [this] { view->ScrollByScreen(1); });
    screenUpAction = action({}, tr("Scroll &Up"), {Qt::Key_PageUp, Qt::SHIFT | Qt::Key_Space}, [this] { view->ScrollByScreen(-1); });
    goToPageAction = action({}, tr("&Go to Page..."), {Qt::CTRL | Qt::Key_G}, [this] {
        // Ctrl+G only focuses the page box; the text is selected so typing replaces the number.
        pageBox->setFocus(Qt::ShortcutFocusReason);
        pageBox->selectAll();
    });

    // The dock's own toggle action keeps the menu check in step with the dock's visibility.
    thumbnailsAction = qobject_cast<QDockWidget*>(thumbnails->parentWidget())->toggleViewAction();
    thumbnailsAction->setText(tr("Page &Thumbnails"));
    thumbnailsAction->setShortcut(Qt::Key_F9);

    fitWidthAction = action("zoom-fit-width", tr("Fit &Width"), {Qt::CTRL | Qt::Key_2}, [this] { view->SetZoomMode(ZoomMode::FitWidth); });
    fitPageAction = action("zoom-fit-best", tr("Fit &Page"), {Qt::CTRL | Qt::Key_1}, [this] { view->SetZoomMode(ZoomMode::FitPage); });
    actualSizeAction = action("zoom-original", tr("&100 %"), {Qt::CTRL | Qt::Key_0}, [this] { view->SetZoom(1.0); });
    zoomInAction = action("zoom-in", tr("Zoom &In"), {QKeySequence::ZoomIn, Qt::Key_Plus}, [this] { view->ZoomIn(); });
    zoomOutAction = action("zoom-out", tr("Zoom &Out"), {QKeySequence::ZoomOut, Qt::Key_Minus}, [this] { view->ZoomOut(); });

    auto turnAction = [&](const QString& icon, const QString& text, QList<QKeySequence> keys, Turn turn) {
        return action(icon, text, keys, [this, turn, report] { report(TurnPage(turn)); });
    };
    rotateLeftAction = turnAction("object-rotate-left", tr("Rotate &Left"), {Qt::CTRL | Qt::Key_L}, Turn::Left);
    rotateRightAction = turnAction("object-rotate-right", tr("Rotate &Right"), {Qt::CTRL | Qt::Key_R}, Turn::Right);
    halfTurnAction = turnAction({}, tr("Rotate 18&0°"), {}, Turn::HalfTurn);
    mirrorHorizontallyAction = turnAction({}, tr("Mirror &Horizontally"), {}, Turn::MirrorHorizontally);
    mirrorVerticallyAction = turnAction({}, tr("Mirror &Vertically"), {}, Turn::MirrorVertically);
}

void MainWindow::CreateThumbnailPane()
{
    auto* dock = new QDockWidget(tr("Pages"), this);
    dock->setObjectName("thumbnailPane");
    // The pane can only be closed, not moved or floated.
    dock->setFeatures(QDockWidget::DockWidgetClosable);
    thumbnails = new ThumbnailPane(document, dock);
    dock->setWidget(thumbnails);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->hide();
    connect(thumbnails, &ThumbnailPane::PageChosen, this, [this](int32_t page) {
        const QString failure = ShowPage(page);
        if (!failure.isEmpty())
            ShowFailure(failure);
    });
}

void MainWindow::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addActions({openAction, saveAction, saveAsAction, exportPdfAction, exportPngAction, printAction});
    file->addSeparator();
    file->addActions({closeAction, quitAction});
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addActions({fitWidthAction, fitPageAction, actualSizeAction, zoomInAction, zoomOutAction});
    viewMenu->addSeparator();
    viewMenu->addActions({firstAction, previousAction, nextAction, lastAction, goToPageAction});
    viewMenu->addSeparator();
    viewMenu->addActions({screenDownAction, screenUpAction});
    viewMenu->addSeparator();
    viewMenu->addAction(thumbnailsAction);
    QMenu* page = menuBar()->addMenu(tr("&Page"));
    page->addActions({rotateLeftAction, rotateRightAction, halfTurnAction});
    page->addSeparator();
    page->addActions({mirrorHorizontallyAction, mirrorVerticallyAction});
}

void MainWindow::CreateToolBar()
{
    QToolBar* bar = addToolBar(tr("Page"));
    bar->setObjectName("pageToolBar");
    bar->addActions({openAction, saveAsAction, printAction});
    bar->addSeparator();
    bar->addActions({firstAction, previousAction});
    pageBox = new QSpinBox(bar);
    // valueChanged fires only when editing ends, so typing "12" does not first jump to page 1.
    pageBox->setKeyboardTracking(false);
    pageBox->setAccelerated(true);
    pageBox->setToolTip(tr("Page number (Ctrl+G)"));
    pageBox->setAlignment(Qt::AlignRight);
    bar->addWidget(pageBox);
    pageCountLabel = new QLabel(bar);
    pageCountLabel->setContentsMargins(4, 0, 4, 0);
    bar->addWidget(pageCountLabel);
    connect(pageBox, &QSpinBox::valueChanged, this, [this](int shown) {
        // The box counts from 1: value 3 means page index 2. A value equal to the page on show
        // causes no reload.
        if (document.IsOpen() && shown - 1 != document.Page()) {
            const QString failure = ShowPage(shown - 1);
            if (!failure.isEmpty())
                ShowFailure(failure);
        }
        // Focus goes back to the view so Space and PageDown scroll the page rather than edit the
        // box.
        view->setFocus();
    });
    bar->addActions({nextAction, lastAction});
    bar->addSeparator();
    bar->addActions({fitWidthAction, fitPageAction, actualSizeAction, zoomInAction, zoomOutAction});
    bar->addSeparator();
    bar->addActions({rotateLeftAction, rotateRightAction});
}

void MainWindow::CreateStatusBar()
{
    for (StatusPanel** panel : {&pagePanel, &zoomPanel, &sizePanel, &resolutionPanel}) {
        *panel = new StatusPanel(this);
        statusBar()->addPermanentWidget(*panel);
    }
}

// The window as the user left it, placed whole with its frame on the screen it opens on.
void MainWindow::RestoreSettings()
{
    const WindowSettings settings = ReadWindowSettings();
    // Without stored geometry the window gets 900 x 1000 at the origin, but only its size is
    // applied.
    QRect placed = settings.geometry.isValid() ? settings.geometry : QRect(QPoint(0, 0), FIRST_SIZE);
    // The screen is chosen by the rectangle's centre; when no screen holds it, for example after a
    // monitor was removed, the primary screen is used.
    QScreen* screen = QGuiApplication::screenAt(placed.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        placed = FitOnScreen(placed, FRAME_RESERVE, screen->availableGeometry());
    resize(placed.size());
    if (settings.geometry.isValid())
        move(placed.topLeft());
    // Only a fixed zoom restores its number; fit modes work out the zoom again from the view's
    // size.
    if (settings.zoomMode == ZoomMode::Fixed)
        view->SetZoom(settings.zoom);
    else
        view->SetZoomMode(settings.zoomMode);
}

void MainWindow::KeepSettings() const
{
    WriteWindowSettings({QRect(pos(), size()), view->Mode(), view->Zoom()});
}

QString MainWindow::OpenFile(const QString& path)
{
    const int32_t result = document.Open(path);
    if (result < 0)
        return Failure(path, result);
    // The origin, title and socket change only after a successful open.
    origin = FindFaxOrigin(path);
    setWindowTitle(QString("%1 - %2").arg(DocumentTitle(path, origin), PROGRAM_NAME));
    // Listening on the new path lets a later viewer started on this file raise this window
    // instead.
    link->Listen(path);
    view->DocumentChanged();
    thumbnails->DocumentChanged();
    UpdateActions();
    UpdateStatus();
    return {};
}

QString MainWindow::ShowPage(int32_t page)
{
    // No document or a page out of range yields an empty text: nothing changes and no message
    // appears.
    if (!document.IsOpen() || page < 0 || page >= document.PageCount())
        return {};
    const int32_t result = document.GoToPage(page);
    if (result < 0)
        return Failure(document.Path(), result);
    view->ScrollToPage(page);
    UpdateActions();
    UpdateStatus();
    return {};
}

// Scrolling brought another page on show.
void MainWindow::FollowPageOnShow(int32_t page)
{
    // Scrolling reports the page on show often, so the same page is not loaded again, and a failed
    // load is dropped without a message box.
    if (page == document.Page())
        return;
    const int32_t result = document.GoToPage(page);
    if (result < 0)
        return;
    UpdateActions();
    UpdateStatus();
}

QString MainWindow::TurnPage(Turn turn)
{
    if (!document.IsOpen())
        return {};
    // The cursor is restored before either return, so a failure leaves no wait cursor behind.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int32_t result = document.TurnPage(turn);
    QApplication::restoreOverrideCursor();
    if (result < 0)
        return Failure(document.Path(), result);
    view->PageTurned();
    thumbnails->PageTurned(document.Page());
    UpdateActions();
    UpdateStatus();
    return {};
}

QString MainWindow::Print(const QPrinter& printer)
{
    const std::vector<int32_t> pages = PagesToPrint(printer, document.PageCount(), document.Page());
    const int32_t result = PrintPages(document, pages, printer, this);
    // A cancelled print is not a failure and shows nothing.
    return result < 0 && result != LIB_ERR_PRINT_CANCELLED ? Failure(document.Path(), result) : QString();
}

QString MainWindow::SaveAs(const QString& path, int formatIndex, bool allPages)
{
    const SaveFormat& format = SaveFormats().at(size_t(formatIndex));
    // Saving over the file on show goes through WriteBack. A 3-page fax saved in a single-page
    // format, or with only the page on show, is refused, since the other pages would be lost.
    if (IsFileOnShow(path)) {
        if (document.PageCount() > 1 && !(allPages && format.manyPages))
            return tr("%1: Saving fewer pages over the file on show would lose its other pages; save every page, or under another name.")
                .arg(QFileInfo(path).fileName());
        return WriteBack(format);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int32_t result = SavePages(document, path, format, allPages);
    QApplication::restoreOverrideCursor();
    return result < 0 ? Failure(path, result) : QString();
}

QString MainWindow::SaveTurnedPages()
{
    // Save keeps the document's own format and saves only when a page was turned.
    return document.HasTurnedPages() ? WriteBack(OwnFormat(document)) : QString();
}

bool MainWindow::IsFileOnShow(const QString& path) const
{
    const QString onShow = QFileInfo(document.Path()).canonicalFilePath();
    // Both paths must resolve to an existing file; a path that does not exist yet never counts as
    // the file on show.
    return document.IsOpen() && !onShow.isEmpty() && QFileInfo(path).canonicalFilePath() == onShow;
}

// Every page, each as turned, is written beside the file and then put in its place; the
// document is then opened anew on the same page, its pages now stored as they are shown.
QString MainWindow::WriteBack(const SaveFormat& format)
{
    const QString path = document.Path();
    // The page is remembered so the reopened document returns to it.
    const int32_t page = document.Page();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int32_t result = SavePages(document, path, format, true);
    // The file is reopened only after the save succeeded; a failure in either step gives the same
    // message.
    if (result >= 0)
        result = document.Open(path);
    QApplication::restoreOverrideCursor();
    if (result < 0)
        return Failure(path, result);
    view->DocumentChanged();
    thumbnails->DocumentChanged();
    // When the reopened file has fewer pages than the remembered index, ShowPage leaves the page
    // as the reopen set it.
    ShowPage(page);
    UpdateActions();
    UpdateStatus();
    return {};
}

QString MainWindow::ExportPdf(const QString& path)
{
    const int32_t result = ExportPdfFile(document, path, this);
    return result < 0 && result != LIB_ERR_PRINT_CANCELLED ? Failure(path, result) : QString();
}

QString MainWindow::ExportPng(const QString& path, bool allPages)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QFileInfo named(path);
    const int32_t first = allPages ? 0 : document.Page();
    const int32_t last = allPages ? document.PageCount() - 1 : document.Page();
    QString failure;
    // The loop stops at the first failed page and reports only that one.
    for (int32_t page = first; page <= last && failure.isEmpty(); ++page) {
        // The first page keeps the chosen name and the others get "-N" with their 1-based number:
        // "scan.png" for three pages gives scan.png, scan-2.png and scan-3.png.
        const QString pagePath = page == first ? path : named.dir().filePath(QString("%1-%2.png").arg(named.completeBaseName()).arg(page + 1));
        const int32_t result = ExportPngFile(document, page, pagePath);
        if (result < 0)
            failure = Failure(pagePath, result);
    }
    QApplication::restoreOverrideCursor();
    return failure;
}

void MainWindow::UpdateActions()
{
    const bool open = document.IsOpen();
    const bool notFirst = open && document.Page() > 0;
    // On the last page, index 4 of 5, 4 + 1 < 5 is false, so Next and Last are disabled.
    const bool notLast = open && document.Page() + 1 < document.PageCount();
    firstAction->setEnabled(notFirst);
    previousAction->setEnabled(notFirst);
    nextAction->setEnabled(notLast);
    lastAction->setEnabled(notLast);
    saveAction->setEnabled(open && document.HasTurnedPages());
    for (QAction* action : {saveAsAction, exportPdfAction, exportPngAction, printAction, screenDownAction, screenUpAction,
                            goToPageAction, fitWidthAction, fitPageAction, actualSizeAction, zoomInAction, zoomOutAction,
                            rotateLeftAction, rotateRightAction, halfTurnAction, mirrorHorizontallyAction, mirrorVerticallyAction})
        action->setEnabled(open);
    // Blocking the box's signals keeps setRange and setValue from firing valueChanged and calling
    // ShowPage.
    const QSignalBlocker quiet(pageBox);
    pageBox->setEnabled(open);
    // With no document the box is held at 0 within the range 0 to 0.
    pageBox->setRange(open ? 1 : 0, open ? document.PageCount() : 0);
    pageBox->setValue(open ? document.Page() + 1 : 0);
    pageCountLabel->setText(open ? tr("of %1").arg(document.PageCount()) : QString());
    thumbnails->SetPageOnShow(open ? document.Page() : -1);
}

void MainWindow::UpdateStatus()
{
    if (!document.IsOpen()) {
        for (StatusPanel* panel : {pagePanel, zoomPanel, sizePanel, resolutionPanel})
            panel->SetText({});
        return;
    }
    const PictureMetric& metric = document.Metric();
    pagePanel->SetText(tr("Page %1 of %2").arg(document.Page() + 1).arg(document.PageCount()));
    zoomPanel->SetText(tr("%1 %").arg(std::lround(view->Zoom() * 100)));
    // The pixel size is the width and height of the picture's bounds.
    sizePanel->SetText(tr("%1 x %2 pixels").arg(metric.boundsRight - metric.boundsLeft).arg(metric.boundsBottom - metric.boundsTop));
    // A resolution of 0 on either axis is shown as unknown.
    resolutionPanel->SetText(metric.xDpi > 0 && metric.yDpi > 0 ? tr("%1 x %2 dpi").arg(metric.xDpi).arg(metric.yDpi)
                                                                : tr("resolution unknown"));
}

QStringList MainWindow::StatusTexts() const
{
    return {pagePanel->Text(), zoomPanel->Text(), sizePanel->Text(), resolutionPanel->Text()};
}

void MainWindow::ShowFailure(const QString& text)
{
    QMessageBox::warning(this, PROGRAM_NAME, text);
}

bool MainWindow::MayLeaveFile()
{
    if (!document.HasTurnedPages())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, PROGRAM_NAME, tr("Save the turned pages?"), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Discard)
        return true;
    const QString failure = SaveTurnedPages();
    if (!failure.isEmpty())
        ShowFailure(failure);
    // The file may be left only when the save succeeded; a failed save keeps the window on it.
    return failure.isEmpty();
}

// One window per file: a file on show already, here or in another viewer, is not opened again
// (the other viewer's window comes to the front).
void MainWindow::OpenFileAsked(const QString& path)
{
    // The cheaper checks come first, and MayLeaveFile runs last, so the user is asked about
    // unsaved turns only when another file will really be opened here.
    if (IsFileOnShow(path) || FileWindowLink::RaiseWindowOf(path) || !MayLeaveFile())
        return;
    const QString failure = OpenFile(path);
    if (!failure.isEmpty())
        ShowFailure(failure);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!MayLeaveFile()) {
        event->ignore();
        return;
    }
    KeepSettings();
    event->accept();
}

void MainWindow::OnOpen()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QFileInfo(document.Path()).path(),
                                                      tr("Fax pictures (*.tif *.tiff *.pcx *.dcx);;All files (*)"));
    if (!path.isEmpty())
        OpenFileAsked(path);
}

// A PDF file, should the user print into one, is proposed as an export would be.
void MainWindow::OnPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    OfferPrintChoices(dialog, document.PageCount(), true, ExportPath(document.Path(), origin, "pdf"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString failure = Print(printer);
    if (!failure.isEmpty())
        ShowFailure(failure);
}

void MainWindow::OnSaveAs()
{
    QStringList filters;
    for (const SaveFormat& format : SaveFormats())
        filters << format.filter;
    QString filter = filters.first();
    QString path = QFileDialog::getSaveFileName(this, tr("Save As"), QFileInfo(document.Path()).path(), filters.join(";;"), &filter);
    if (path.isEmpty())
        return;
    // indexOf gives -1 for a filter text not in the list; std::max turns it into the first format.
    const int index = int(filters.indexOf(filter));
    const SaveFormat& format = SaveFormats().at(size_t(std::max(0, index)));
    // A suffix is added only when none was typed; a typed suffix stays even when it differs from
    // the format.
    if (QFileInfo(path).suffix().isEmpty())
        path += "." + format.suffix;
    // Over the file on show only every page can go (SaveAs refuses fewer).
    bool allPages = IsFileOnShow(path);
    // The question is asked only when the format can hold several pages and the document has more
    // than one.
    if (!allPages && format.manyPages && document.PageCount() > 1) {
        QMessageBox question(QMessageBox::Question, PROGRAM_NAME, tr("Save every page of %1, or only the page on show?").arg(QFileInfo(document.Path()).fileName()),
                             QMessageBox::Cancel, this);
        QPushButton* every = question.addButton(tr("&All Pages"), QMessageBox::AcceptRole);
        question.addButton(tr("&This Page"), QMessageBox::AcceptRole);
        if (question.exec() == QMessageBox::Cancel)
            return;
        // Any accept other than All Pages, that is This Page, saves only the page on show.
        allPages = question.clickedButton() == every;
    }
    const QString failure = SaveAs(path, std::max(0, index), allPages);
    if (!failure.isEmpty())
        ShowFailure(failure);
}

void MainWindow::OnExportPdf()
{
    QString path = QFileDialog::getSaveFileName(this, tr("Export as PDF"), ExportPath(document.Path(), origin, "pdf"), tr("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += ".pdf";
    const QString failure = ExportPdf(path);
    if (!failure.isEmpty())
        ShowFailure(failure);
}

void MainWindow::OnExportPng()
{
    QString path = QFileDialog::getSaveFileName(this, tr("Export as PNG"), ExportPath(document.Path(), origin, "png"), tr("PNG pictures (*.png)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += ".png";
    bool allPages = false;
    if (document.PageCount() > 1) {
        QMessageBox question(QMessageBox::Question, PROGRAM_NAME, tr("Export every page, one picture each, or only the page on show?"),
                             QMessageBox::Cancel, this);
        QPushButton* every = question.addButton(tr("&All Pages"), QMessageBox::AcceptRole);
        question.addButton(tr("&This Page"), QMessageBox::AcceptRole);
        if (question.exec() == QMessageBox::Cancel)
            return;
        allPages = question.clickedButton() == every;
    }
    const QString failure = ExportPng(path, allPages);
    if (!failure.isEmpty())
        ShowFailure(failure);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the first dropped URL is checked, and it must be a local file.
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    // Only the first file of a drop is opened, through the same one-window-per-file path as the
    // Open dialog.
    OpenFileAsked(event->mimeData()->urls().first().toLocalFile());
}
