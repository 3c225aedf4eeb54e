#include "MainFrame.h"

#include "FaxListView.h"
#include "Pictures.h"
#include "SetupCommand.h"
#include "StringTable.h"

#include "Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>


namespace {

// The smallest first size; the list's typical row can ask for more width.
const QSize kFrameSize(515, 480);
constexpr int kFilterWidth = 260;
const QSize kButtonSize(39, 38);
const QSize kPictureSize(32, 32);

// Where the window's place and the list's column widths are kept between runs, and which of
// the widths the user set by hand.
const char* const kGeometryKey = "Window/Geometry";
const char* const kColumnsKey = "Window/Columns";
const char* const kHandSizedKey = "Window/HandSizedColumns";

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
    view = new CPagora(log, document, this);
    setCentralWidget(view);
    const QSize size(std::max(kFrameSize.width(), view->TypicalRowWidth()), kFrameSize.height());
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().topLeft() + CentredPosition(screen->geometry().size(), size));
    CreateActions();
    CreateMenuBar();
    CreateToolBar();
    CreateFilterBar();
    CreateStatusBar();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &CMainFrame::ShowContextMenu);
    connect(view, &CPagora::CommandStateChanged, this, &CMainFrame::UpdateCommands);
    connect(view, &CPagora::CommandStateChanged, this, &CMainFrame::UpdateTitle);
    connect(view, &CPagora::StatusNote, this, &CMainFrame::ShowStatusNote);
    connect(view, &CPagora::PortChoiceWanted, this, &CMainFrame::OnChoosePort);
    connect(view, &CPagora::ReceiveEnded, this, &CMainFrame::OnReceiveEnded);
    UpdateCommands();
    UpdateTitle();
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

    saveCopyAction = MakeMenuAction("Save a &Copy As...", QKeySequence::SaveAs, &CPagora::OnSaveCopy);
    markUnreadAction = MakeMenuAction("Mark as &Unread", QKeySequence(Qt::CTRL | Qt::Key_U), &CPagora::OnMarkUnread);
    markReadAction = MakeMenuAction("Mark as R&ead", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), &CPagora::OnMarkRead);
    undoAction = MakeMenuAction("&Undo Delete", QKeySequence::Undo, &CPagora::OnUndoDelete);
    undoAction->setIcon(QIcon::fromTheme("edit-undo"));
    // Esc stops a running download, even where it would otherwise empty the filter box.
    stopAction = MakeMenuAction("S&top Download", QKeySequence(Qt::Key_Escape), &CPagora::OnStopReceive);
    selectAllAction = MakeMenuAction("Select &All", QKeySequence::SelectAll, nullptr);
    connect(selectAllAction, &QAction::triggered, view, &QAbstractItemView::selectAll);
    findAction = MakeMenuAction("&Filter...", QKeySequence::Find, nullptr);
    connect(findAction, &QAction::triggered, this, [this] {
        filterBox->setFocus(Qt::ShortcutFocusReason);
        filterBox->selectAll();
    });
    portAction = MakeMenuAction("&Port...", QKeySequence(), nullptr);
    connect(portAction, &QAction::triggered, this, &CMainFrame::OnChoosePort);
    newFaxesAction = MakeMenuAction("&New Faxes...", QKeySequence(), nullptr);
    connect(newFaxesAction, &QAction::triggered, this, [this] { RunNewFaxesDialog(this); });
    autoCheckAction = MakeMenuAction("Check for New Faxes &Automatically...", QKeySequence(), nullptr);
    connect(autoCheckAction, &QAction::triggered, this, [this] { RunAutoCheckDialog(this); });

    quitAction = new QAction(QIcon::fromTheme("application-exit"), "&Quit", this);
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(quitAction, &QAction::triggered, this, &QWidget::close);
    aboutAction = new QAction(QIcon::fromTheme("help-about"), QString("&About %1").arg(LoadResString(IDR_MAINFRAME_TITLE)), this);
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

// A menu command of the list (`command` null: connected by the caller), reached by its shortcut
// from anywhere in the window.
QAction* CMainFrame::MakeMenuAction(const QString& text, const QKeySequence& shortcut, void (CPagora::*command)())
{
    auto* action = new QAction(text, this);
    action->setShortcut(shortcut);
    if (command != nullptr)
        connect(action, &QAction::triggered, view, command);
    addAction(action);
    return action;
}

void CMainFrame::CreateMenuBar()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addActions({Action(ID_RECEIVE), stopAction, Action(ID_VIEW), Action(ID_PRINT), saveCopyAction, Action(ID_DELETE)});
    file->addSeparator();
    file->addAction(quitAction);
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(undoAction);
    edit->addSeparator();
    edit->addActions({markUnreadAction, markReadAction});
    edit->addSeparator();
    edit->addActions({selectAllAction, findAction});
    QMenu* modem = menuBar()->addMenu("&Modem");
    modem->addActions({Action(ID_SETUP), portAction});
    modem->addSeparator();
    modem->addActions({newFaxesAction, autoCheckAction});
    menuBar()->addMenu("&Help")->addAction(aboutAction);
}

// The row commands at the pointer, or at the current row when the keyboard asked.
void CMainFrame::ShowContextMenu(const QPoint& position)
{
    QMenu menu(this);
    menu.addActions({Action(ID_VIEW), Action(ID_PRINT), saveCopyAction});
    menu.addSeparator();
    menu.addActions({markUnreadAction, markReadAction});
    menu.addSeparator();
    menu.addAction(Action(ID_DELETE));
    menu.exec(view->viewport()->mapToGlobal(position));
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

// The filter box sits right of the buttons: typing filters the list at once, Escape empties
// it and Return or Down goes back to the list.
void CMainFrame::CreateFilterBar()
{
    QToolBar* bar = addToolBar(QString());
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    filterBox = new QLineEdit(bar);
    filterBox->setPlaceholderText(QString("Filter: number, status, date (%1)")
                                      .arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
    filterBox->setClearButtonEnabled(true);
    filterBox->setFixedWidth(kFilterWidth);
    filterBox->installEventFilter(this);
    bar->addWidget(filterBox);
    connect(filterBox, &QLineEdit::textChanged, view, &CPagora::SetFilter);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != filterBox || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Escape: filterBox->clear(); [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down: view->setFocus(Qt::OtherFocusReason); return true;
    default: return false;
    }
}

// One text tells the outcome of the last command; after a Delete the Undo button stands beside it.
// During a download the Cancel button stands at the right end, beside its progress.
void CMainFrame::CreateStatusBar()
{
    statusBar()->setSizeGripEnabled(false);
    statusNote = new QLabel(statusBar());
    statusBar()->addWidget(statusNote, 1);
    undoButton = new QPushButton(undoAction->icon(), "Undo", statusBar());
    undoButton->setFocusPolicy(Qt::TabFocus);
    undoButton->setToolTip(undoAction->text().remove('&') + " (" + undoAction->shortcut().toString(QKeySequence::NativeText) + ")");
    undoButton->hide();
    statusBar()->addWidget(undoButton);
    connect(undoButton, &QPushButton::clicked, undoAction, &QAction::trigger);
    cancelButton = new QPushButton(QIcon::fromTheme("process-stop"), "Cancel", statusBar());
    cancelButton->setFocusPolicy(Qt::TabFocus);
    cancelButton->setToolTip(stopAction->text().remove('&') + " (" + stopAction->shortcut().toString(QKeySequence::NativeText) + ")");
    cancelButton->hide();
    statusBar()->addPermanentWidget(cancelButton);
    connect(cancelButton, &QPushButton::clicked, stopAction, &QAction::trigger);
}

void CMainFrame::ShowStatusNote(const QString& text)
{
    statusNote->setText(text);
}

QString CMainFrame::StatusNote() const
{
    return statusNote->text();
}

// No command runs while a download does, but its stop (and Quit, which asks first); the row
// commands need a selected row, View and Print a fax with pages, Save a Copy one fax with pages,
// the marks a fax that has the other mark.
void CMainFrame::UpdateCommands()
{
    const bool idle = !view->Receiving();
    Action(ID_RECEIVE)->setEnabled(idle);
    Action(ID_SETUP)->setEnabled(idle);
    portAction->setEnabled(idle);
    newFaxesAction->setEnabled(idle);
    autoCheckAction->setEnabled(idle);
    Action(ID_DELETE)->setEnabled(idle && view->HasSelectedRow());
    Action(ID_VIEW)->setEnabled(idle && view->SelectionHasPages());
    Action(ID_PRINT)->setEnabled(idle && view->SelectionHasPages());
    saveCopyAction->setEnabled(idle && view->SelectedCount() == 1 && view->SelectionHasPages());
    markUnreadAction->setEnabled(idle && view->SelectionHasRead());
    markReadAction->setEnabled(idle && view->SelectionHasUnread());
    undoAction->setEnabled(idle && view->CanUndoDelete());
    undoButton->setVisible(view->CanUndoDelete());
    undoButton->setEnabled(idle);
    stopAction->setEnabled(!idle);
    cancelButton->setVisible(!idle);
}

void CMainFrame::UpdateTitle()
{
    const QString title = LoadResString(IDR_MAINFRAME_TITLE);
    const int unread = view->UnreadCount();
    setWindowTitle(unread > 0 ? QString("%1 (%2 unread)").arg(title).arg(unread) : title);
}

void CMainFrame::OnSetup()
{
    RunSetupDialog(this);
}

void CMainFrame::OnChoosePort()
{
    RunPortDialog(this);
}

void CMainFrame::OnAbout()
{
    QMessageBox::about(this, aboutAction->text().remove('&'),
                       QString("<b>%1</b> %2<br>Receives, lists, views and prints the faxes stored in the modem.")
                           .arg(LoadResString(IDR_MAINFRAME_TITLE), PELORIN_VERSION));
}

void CMainFrame::RestoreLayout()
{
    const auto settings = OpenSettings();
    restoreGeometry(settings->value(kGeometryKey).toByteArray());
    QList<int> handSized;
    for (const QVariant& column : settings->value(kHandSizedKey).toList())
        handSized << column.toInt();
    view->RestoreColumns(settings->value(kColumnsKey).toByteArray(), handSized);
}

void CMainFrame::SaveLayout() const
{
    const auto settings = OpenSettings();
    settings->setValue(kGeometryKey, saveGeometry());
    settings->setValue(kColumnsKey, view->ColumnState());
    QVariantList handSized;
    for (int column : view->HandSizedColumns())
        handSized << column;
    settings->setValue(kHandSizedKey, handSized);
}

// A running download is stopped first, if the user wants that; the window closes once it has
// ended.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (view->Receiving()) {
        const bool stop = QMessageBox::question(this, windowTitle(), LoadResString(IDS_STOP_AND_CLOSE),
                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
        // The download may have ended while the question was open.
        if (!stop || view->Receiving()) {
            closeWhenStopped = stop;
            if (stop)
                view->OnStopReceive();
            event->ignore();
            return;
        }
    }
    SaveLayout();
    QMainWindow::closeEvent(event);
}

void CMainFrame::OnReceiveEnded()
{
    if (closeWhenStopped)
        close();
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
