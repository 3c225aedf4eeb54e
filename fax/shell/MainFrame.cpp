#include "MainFrame.h"

#include "Pagora.h"
#include "Pictures.h"
#include "SetupCommand.h"
#include "StringTable.h"

#include <QApplication>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

const QSize kFrameSize(515, 415);
const QSize kButtonSize(39, 38);
const QSize kPictureSize(32, 32);

} // namespace

QPoint CentredPosition(const QSize& screen, const QSize& frame)
{
    return QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height()) / 2);
}

CMainFrame::CMainFrame(CFaxLog& log, CFaxDoc& document)
{
    LoadPictures();
    setWindowTitle(LoadResString(IDR_MAINFRAME_TITLE));
    setWindowIcon(QIcon(":/pictures/quenmar.png"));
    resize(kFrameSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().topLeft() + CentredPosition(screen->geometry().size(), kFrameSize));
    view = new CPagora(log, document, this);
    setCentralWidget(view);
    CreateToolBar();
    CreateStatusBar();
}

void CMainFrame::CreateToolBar()
{
    toolBar = addToolBar(QString());
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar->setIconSize(kPictureSize);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(AddButton("receive", ID_RECEIVE), &QAction::triggered, view, &CPagora::OnReceive);
    connect(AddButton("view", ID_VIEW), &QAction::triggered, view, &CPagora::OnView);
    connect(AddButton("print", ID_PRINT), &QAction::triggered, view, &CPagora::OnPrint);
    connect(AddButton("delete", ID_DELETE), &QAction::triggered, view, &CPagora::OnDelete);
    connect(AddButton("setup", ID_SETUP), &QAction::triggered, this, &CMainFrame::OnSetup);
}

// The command's string holds the status-bar prompt and, after a line break, the tooltip.
QAction* CMainFrame::AddButton(const char* picture, int command)
{
    const QStringList texts = QString(LoadResString(command)).split('\n');
    QAction* action = toolBar->addAction(QIcon(QString(":/pictures/%1.png").arg(picture)), texts.value(1));
    action->setStatusTip(texts.value(0));
    action->setToolTip(texts.value(1));
    action->setData(command);
    toolBar->widgetForAction(action)->setFixedSize(kButtonSize);
    return action;
}

void CMainFrame::CreateStatusBar()
{
    statusBar()->setSizeGripEnabled(false);
}

void CMainFrame::OnSetup()
{
    RunSetupDialog(this);
}

void CMainFrame::ComeForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    QWidget* foremost = QApplication::activeModalWidget();
    if (foremost == nullptr)
        foremost = this;
    foremost->raise();
    foremost->activateWindow();
}
