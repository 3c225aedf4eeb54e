#include "MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include <cmath>

#include "ErrorText.h"
#include "PagePrinting.h"
#include "PageSaving.h"
#include "PageView.h"
#include "StatusPanel.h"

namespace {

const char* const PROGRAM_NAME = "Pagora";

QString Failure(const QString& path, int32_t code)
{
    return QObject::tr("%1: %2").arg(QFileInfo(path).fileName(), ErrorText(code));
}

}

MainWindow::MainWindow()
{
    view = new PageView(document, this);
    setCentralWidget(view);
    setAcceptDrops(true);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    connect(view, &PageView::ZoomChanged, this, &MainWindow::UpdateStatus);
    setWindowTitle(PROGRAM_NAME);
    resize(900, 1000);
    UpdateActions();
    UpdateStatus();
}

void MainWindow::CreateActions()
{
    QStyle* look = style();
    openAction = new QAction(look->standardIcon(QStyle::SP_DialogOpenButton), tr("&Open..."), this);
    openAction->setShortcut(QKeySequence::Open);
    connect(openAction, &QAction::triggered, this, &MainWindow::OnOpen);
    saveAsAction = new QAction(look->standardIcon(QStyle::SP_DialogSaveButton), tr("Save &As..."), this);
    saveAsAction->setShortcut(QKeySequence::SaveAs);
    connect(saveAsAction, &QAction::triggered, this, &MainWindow::OnSaveAs);
    printAction = new QAction(tr("&Print..."), this);
    printAction->setShortcut(QKeySequence::Print);
    connect(printAction, &QAction::triggered, this, &MainWindow::OnPrint);
    closeAction = new QAction(tr("&Close"), this);
    closeAction->setShortcut(QKeySequence::Close);
    connect(closeAction, &QAction::triggered, this, [this] {
        document.Close();
        setWindowTitle(PROGRAM_NAME);
        view->PageChanged();
        UpdateActions();
        UpdateStatus();
    });
    quitAction = new QAction(tr("E&xit"), this);
    quitAction->setShortcut(QKeySequence::Quit);
    connect(quitAction, &QAction::triggered, this, &QWidget::close);

    auto pageAction = [this, look](QStyle::StandardPixmap icon, const QString& text, QKeySequence key, auto target) {
        auto* action = new QAction(look->standardIcon(icon), text, this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, target] {
            const QString failure = ShowPage(target(document));
            if (!failure.isEmpty())
                ShowFailure(failure);
        });
        return action;
    };
    firstAction = pageAction(QStyle::SP_MediaSkipBackward, tr("&First Page"), Qt::Key_Home, [](const PageDocument&) { return 0; });
    previousAction = pageAction(QStyle::SP_MediaSeekBackward, tr("&Previous Page"), Qt::Key_PageUp,
                                [](const PageDocument& d) { return d.Page() - 1; });
    nextAction = pageAction(QStyle::SP_MediaSeekForward, tr("&Next Page"), Qt::Key_PageDown,
                            [](const PageDocument& d) { return d.Page() + 1; });
    lastAction = pageAction(QStyle::SP_MediaSkipForward, tr("&Last Page"), Qt::Key_End,
                            [](const PageDocument& d) { return d.PageCount() - 1; });

    fitWidthAction = new QAction(tr("Fit &Width"), this);
    fitWidthAction->setShortcut(Qt::CTRL | Qt::Key_2);
    connect(fitWidthAction, &QAction::triggered, view, [this] { view->SetZoomMode(ZoomMode::FitWidth); });
    fitPageAction = new QAction(tr("Fit &Page"), this);
    fitPageAction->setShortcut(Qt::CTRL | Qt::Key_1);
    connect(fitPageAction, &QAction::triggered, view, [this] { view->SetZoomMode(ZoomMode::FitPage); });
    actualSizeAction = new QAction(tr("&100 %"), this);
    actualSizeAction->setShortcut(Qt::CTRL | Qt::Key_0);
    connect(actualSizeAction, &QAction::triggered, view, [this] { view->SetZoom(1.0); });
    zoomInAction = new QAction(tr("Zoom &In"), this);
    zoomInAction->setShortcuts({QKeySequence::ZoomIn, Qt::Key_Plus});
    connect(zoomInAction, &QAction::triggered, view, &PageView::ZoomIn);
    zoomOutAction = new QAction(tr("Zoom &Out"), this);
    zoomOutAction->setShortcuts({QKeySequence::ZoomOut, Qt::Key_Minus});
    connect(zoomOutAction, &QAction::triggered, view, &PageView::ZoomOut);

    auto turnAction = [this](const QString& text, QKeySequence key, Turn turn) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, turn] {
            const QString failure = TurnPage(turn);
            if (!failure.isEmpty())
                ShowFailure(failure);
        });
        return action;
    };
    rotateLeftAction = turnAction(tr("Rotate &Left"), Qt::CTRL | Qt::Key_L, Turn::Left);
    rotateRightAction = turnAction(tr("Rotate &Right"), Qt::CTRL | Qt::Key_R, Turn::Right);
    halfTurnAction = turnAction(tr("Rotate 18&0°"), {}, Turn::HalfTurn);
    mirrorHorizontallyAction = turnAction(tr("Mirror &Horizontally"), {}, Turn::MirrorHorizontally);
    mirrorVerticallyAction = turnAction(tr("Mirror &Vertically"), {}, Turn::MirrorVertically);
}

void MainWindow::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addActions({openAction, saveAsAction, printAction, closeAction});
    file->addSeparator();
    file->addAction(quitAction);
    QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addActions({fitWidthAction, fitPageAction, actualSizeAction, zoomInAction, zoomOutAction});
    viewMenu->addSeparator();
    viewMenu->addActions({firstAction, previousAction, nextAction, lastAction});
    QMenu* page = menuBar()->addMenu(tr("&Page"));
    page->addActions({rotateLeftAction, rotateRightAction, halfTurnAction});
    page->addSeparator();
    page->addActions({mirrorHorizontallyAction, mirrorVerticallyAction});
}

void MainWindow::CreateToolBar()
{
    QToolBar* bar = addToolBar(tr("Page"));
    bar->addActions({openAction, saveAsAction, printAction});
    bar->addSeparator();
    bar->addActions({firstAction, previousAction, nextAction, lastAction});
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

QString MainWindow::OpenFile(const QString& path)
{
    const int32_t result = document.Open(path);
    if (result < 0)
        return Failure(path, result);
    setWindowTitle(QString("%1 - %2").arg(QFileInfo(path).fileName(), PROGRAM_NAME));
    view->PageChanged();
    UpdateActions();
    UpdateStatus();
    return {};
}

QString MainWindow::ShowPage(int32_t page)
{
    if (!document.IsOpen() || page < 0 || page >= document.PageCount() || page == document.Page())
        return {};
    const int32_t result = document.GoToPage(page);
    if (result < 0)
        return Failure(document.Path(), result);
    view->PageChanged();
    UpdateActions();
    UpdateStatus();
    return {};
}

QString MainWindow::TurnPage(Turn turn)
{
    if (!document.IsOpen())
        return {};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int32_t result = document.TurnPage(turn);
    QApplication::restoreOverrideCursor();
    if (result < 0)
        return Failure(document.Path(), result);
    view->PageChanged();
    UpdateStatus();
    return {};
}

QString MainWindow::Print(const QPrinter& printer, bool pageOnShow)
{
    const int32_t result = PrintDocument(document, pageOnShow, printer, this);
    return result < 0 && result != LIB_ERR_PRINT_CANCELLED ? Failure(document.Path(), result) : QString();
}

QString MainWindow::SaveAs(const QString& path, int formatIndex, bool allPages)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int32_t result = SavePages(document, path, SaveFormats().at(size_t(formatIndex)), allPages);
    QApplication::restoreOverrideCursor();
    return result < 0 ? Failure(path, result) : QString();
}

void MainWindow::UpdateActions()
{
    const bool open = document.IsOpen();
    const bool notFirst = open && document.Page() > 0;
    const bool notLast = open && document.Page() + 1 < document.PageCount();
    firstAction->setEnabled(notFirst);
    previousAction->setEnabled(notFirst);
    nextAction->setEnabled(notLast);
    lastAction->setEnabled(notLast);
    for (QAction* action : {saveAsAction, printAction, closeAction, fitWidthAction, fitPageAction, actualSizeAction, zoomInAction,
                            zoomOutAction, rotateLeftAction, rotateRightAction, halfTurnAction, mirrorHorizontallyAction,
                            mirrorVerticallyAction})
        action->setEnabled(open);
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
    sizePanel->SetText(tr("%1 x %2 pixels").arg(metric.boundsRight - metric.boundsLeft).arg(metric.boundsBottom - metric.boundsTop));
    resolutionPanel->SetText(tr("%1 x %2 dpi").arg(metric.xDpi).arg(metric.yDpi));
}

QStringList MainWindow::StatusTexts() const
{
    return {pagePanel->Text(), zoomPanel->Text(), sizePanel->Text(), resolutionPanel->Text()};
}

void MainWindow::ShowFailure(const QString& text)
{
    QMessageBox::warning(this, PROGRAM_NAME, text);
}

void MainWindow::OnOpen()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), QFileInfo(document.Path()).path(),
                                                      tr("Fax pictures (*.tif *.tiff *.pcx *.dcx);;All files (*)"));
    if (path.isEmpty())
        return;
    const QString failure = OpenFile(path);
    if (!failure.isEmpty())
        ShowFailure(failure);
}

void MainWindow::OnPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const bool pageOnShow = printer.printRange() == QPrinter::CurrentPage || document.PageCount() == 1;
    const QString failure = Print(printer, pageOnShow);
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
    const int index = int(filters.indexOf(filter));
    const SaveFormat& format = SaveFormats().at(size_t(std::max(0, index)));
    if (QFileInfo(path).suffix().isEmpty())
        path += "." + format.suffix;
    bool allPages = false;
    if (format.manyPages && document.PageCount() > 1) {
        QMessageBox question(QMessageBox::Question, PROGRAM_NAME, tr("Save every page of %1, or only the page on show?").arg(QFileInfo(document.Path()).fileName()),
                             QMessageBox::Cancel, this);
        QPushButton* every = question.addButton(tr("&All Pages"), QMessageBox::AcceptRole);
        question.addButton(tr("&This Page"), QMessageBox::AcceptRole);
        if (question.exec() == QMessageBox::Cancel)
            return;
        allPages = question.clickedButton() == every;
    }
    const QString failure = SaveAs(path, std::max(0, index), allPages);
    if (!failure.isEmpty())
        ShowFailure(failure);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QString failure = OpenFile(event->mimeData()->urls().first().toLocalFile());
    event->acceptProposedAction();
    if (!failure.isEmpty())
        ShowFailure(failure);
}
