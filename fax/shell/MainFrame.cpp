#include "MainFrame.h"

#include "FaxListView.h"
#include "Pictures.h"
#include "SetupCommand.h"
#include "StringTable.h"

#include "Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace {

const QSize kFrameSize(515, 415);
const QSize kButtonSize(39, 38);
const QSize kPictureSize(32, 32);

// Where the window's place and the list's column widths are kept between runs.
const char* const kGeometryKey = "Window/Geometry";
const char* const kColumnsKey = "Window/Columns";

struct MenuCommand {
    int command;
    const char* picture;
    const char* menuText;
};

// The commands in toolbar order, with their menu texts.
constexpr MenuCommand kCommands[] = {
    {ID_RECEIVE, "receive", "&Receive"}, {ID_VIEW, "view", "&View"},    {ID_PRINT, "print", "&Print"},
    {ID_DELETE, "delete", "&Delete"},    {ID_SETUP, "setup", "&Setup..."},
};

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
    CreateActions();
    CreateMenuBar();
    CreateToolBar();
    CreateStatusBar();
    connect(view, &CPagora::CommandStateChanged, this, &CMainFrame::UpdateCommands);
    UpdateCommands();
    RestoreLayout();
}

QAction* CMainFrame::Action(int command) const
{
    for (QAction* action : commands) {
        if (action->data().toInt() == command)
            return action;
    }
    return nullptr;
}

void CMainFrame::CreateActions()
{
    const QList<QKeySequence> shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_R)},
        {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
        {QKeySequence::Print},
        {},
        {},
    };
    for (size_t i = 0; i < std::size(kCommands); ++i)
        commands << MakeAction(kCommands[i].picture, kCommands[i].command, shortcuts[i]);
    for (size_t i = 0; i < std::size(kCommands); ++i)
        commands[static_cast<qsizetype>(i)]->setText(kCommands[i].menuText);
    // Return views the row with the focus only while the list has the focus, and Delete is
    // the list's own key (it acts when released); the menu shows both all the same.
    QAction* viewAction = Action(ID_VIEW);
    viewAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(viewAction);
    QAction* deleteAction = Action(ID_DELETE);
    deleteAction->setText(deleteAction->text() + '\t' + QKeySequence(QKeySequence::Delete).toString(QKeySequence::NativeText));
    connect(Action(ID_RECEIVE), &QAction::triggered, view, &CPagora::OnReceive);
    connect(viewAction, &QAction::triggered, view, &CPagora::OnView);
    connect(Action(ID_PRINT), &QAction::triggered, view, &CPagora::OnPrint);
    connect(deleteAction, &QAction::triggered, view, &CPagora::OnDelete);
    connect(Action(ID_SETUP), &QAction::triggered, this, &CMainFrame::OnSetup);

    quitAction = new QAction(QIcon::fromTheme("application-exit"), "&Quit", this);
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    aboutAction = new QAction(QIcon::fromTheme("help-about"), QString("&About %1").arg(windowTitle()), this);
    aboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    connect(aboutAction, &QAction::triggered, this, &CMainFrame::OnAbout);
    addActions({quitAction, aboutAction});
}

// The command's string holds the status-bar prompt and, after a line break, the tooltip; the
// tooltip names the first shortcut as well.
QAction* CMainFrame::MakeAction(const char* picture, int command, const QList<QKeySequence>& shortcuts)
{
    const QStringList texts = QString(LoadResString(command)).split('\n');
    auto* action = new QAction(QIcon(QString(":/pictures/%1.png").arg(picture)), texts.value(1), this);
    action->setStatusTip(texts.value(0));
    action->setShortcuts(shortcuts);
    action->setAutoRepeat(false);
    const QString tip = texts.value(1);
    action->setToolTip(shortcuts.isEmpty()
                           ? tip
                           : QString("%1 (%2)").arg(tip, shortcuts.first().toString(QKeySequence::NativeText)));
    action->setData(command);
    addAction(action);
    return action;
}

void CMainFrame::CreateMenuBar()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addActions({Action(ID_RECEIVE), Action(ID_VIEW), Action(ID_PRINT), Action(ID_DELETE)});
    file->addSeparator();
    file->addAction(quitAction);
    menuBar()->addMenu("&Modem")->addAction(Action(ID_SETUP));
    menuBar()->addMenu("&Help")->addAction(aboutAction);
}

void CMainFrame::CreateToolBar()
{
    toolBar = addToolBar(QString());
    toolBar->setMovable(false);
    toolBar->setFloatable(false);
    toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    toolBar->setIconSize(kPictureSize);
    toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The buttons take the focus by Tab, so the keyboard reaches them as it reaches the list.
    for (QAction* action : commands) {
        toolBar->addAction(action);
        QWidget* button = toolBar->widgetForAction(action);
        button->setFixedSize(kButtonSize);
        button->setFocusPolicy(Qt::TabFocus);
    }
}

void CMainFrame::CreateStatusBar()
{
    statusBar()->setSizeGripEnabled(false);
}

// No command runs while a download does; the row commands need a selected row, and View and
// Print a fax with pages.
void CMainFrame::UpdateCommands()
{
    const bool idle = !view->Receiving();
    Action(ID_RECEIVE)->setEnabled(idle);
    Action(ID_SETUP)->setEnabled(idle);
    Action(ID_DELETE)->setEnabled(idle && view->HasSelectedRow());
    Action(ID_VIEW)->setEnabled(idle && view->SelectedRowHasPages());
    Action(ID_PRINT)->setEnabled(idle && view->SelectedRowHasPages());
    quitAction->setEnabled(idle);
}

void CMainFrame::OnSetup()
{
    RunSetupDialog(this);
}

void CMainFrame::OnAbout()
{
    QMessageBox::about(this, aboutAction->text().remove('&'),
                       QString("<b>%1</b> %2<br>Receives, lists, views and prints the faxes stored in the modem.")
                           .arg(windowTitle(), PELORIN_VERSION));
}

void CMainFrame::RestoreLayout()
{
    const auto settings = OpenSettings();
    restoreGeometry(settings->value(kGeometryKey).toByteArray());
    view->header()->restoreState(settings->value(kColumnsKey).toByteArray());
}

void CMainFrame::SaveLayout() const
{
    const auto settings = OpenSettings();
    settings->setValue(kGeometryKey, saveGeometry());
    settings->setValue(kColumnsKey, view->header()->saveState());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    SaveLayout();
    QMainWindow::closeEvent(event);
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
