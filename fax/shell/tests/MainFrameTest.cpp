/*
 * Checks the main window and the single-instance guard, using real logs in temporary folders, a
 * modem emulator and the shared settings file. MainFrameTest points a log and document at a
 * temporary folder. DataFolderSetup instead prepares a data folder as the program does, for tests
 * that receive faxes into it. Tests drive the frame by triggering its actions and sending keys,
 * then read its title, status note and enabled states. Settings written for ports or new-fax
 * actions are removed afterwards, so later tests start without them.
 */
#include "DataFolder.h"
#include "DownloadLock.h"
#include "FaxDoc.h"
#include "LogFixture.h"
#include "MainFrame.h"
#include "ModemEmulator.h"
#include "FaxListView.h"
#include "ModalAnswerer.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "StringTable.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <QHeaderView>
#include <QLocalServer>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class MainFrameTest : public ::testing::Test {
protected:
    MainFrameTest() { log.SetPath(folder.File("kelfax.dat")); }

    TempFolder folder;
    CFaxLog log;
    CFaxDoc document{log, folder.Path() + "/"};
};

// A data folder prepared as the program prepares its own, with its log and document, for
// the tests that receive into it.
struct DataFolderSetup {
    // Both the preferred base and the fallback folder lie inside the temporary folder.
    explicit DataFolderSetup(const TempFolder& temp)
        : folder(PrepareDataFolderIn(temp.Path(), temp.File("fallback")))
    {
        log.SetPath(folder.path + kFaxLogName);
    }

    DataFolder folder;
    CFaxLog log;
    CFaxDoc document{log, folder.path};
};

TEST(CentredPositionTest, CentresTheFrameOnTheScreen)
{
    // Each coordinate is half the spare space, truncated: (1024-515)/2 = 254 and (768-415)/2 =
    // 176.
    EXPECT_EQ(CentredPosition(QSize(1024, 768), QSize(515, 415)), QPoint(254, 176));
    EXPECT_EQ(CentredPosition(QSize(640, 480), QSize(515, 415)), QPoint(62, 32));
    // A screen smaller than the frame gives a negative position: (500-515)/2 = -7.5 becomes -7,
    // rounded toward zero rather than down to -8.
    EXPECT_EQ(CentredPosition(QSize(500, 400), QSize(515, 415)), QPoint(-7, -7));
}

TEST_F(MainFrameTest, OpensAsQuenmarWithMenusAndTheFiveButtonsInOrder)
{
    // Cleared settings make the frame open at its default size, not a saved one.
    OpenSettings()->clear();
    CMainFrame frame(log, document);
    frame.show();
    // Wide enough for a typical row: a full-length station identification, not cut.
    EXPECT_EQ(frame.height(), 480);
    // The width must be at least 515 and at least the width of a typical row.
    EXPECT_GE(frame.width(), std::max(515, frame.View()->TypicalRowWidth()));
    EXPECT_EQ(frame.windowTitle(), "Quenmar");
    QStringList menus;
    for (QAction* menu : frame.menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&Modem", "&Help"}));
    struct Button {
        int command;
        const char* prompt;
        const char* tip;
    };
    // Command numbers, status prompts and tooltips of the five toolbar actions, in toolbar order.
    const Button buttons[] = {
        {32782, "Download faxes from modem", "Download (Ctrl+R)"},
        {32783, "View this fax", "View (Return)"},
        {32785, "Print this fax", "Print (Ctrl+P)"},
        {32784, "Delete this fax", "Delete"},
        {32786, "Set up configuration", "Setup"},
    };
    const QList<QAction*> actions = frame.ToolBar()->actions();
    ASSERT_EQ(actions.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(actions[i]->data().toInt(), buttons[i].command);
        EXPECT_EQ(actions[i]->statusTip().toStdString(), buttons[i].prompt);
        EXPECT_EQ(actions[i]->toolTip().toStdString(), buttons[i].tip);
        EXPECT_FALSE(actions[i]->icon().pixmap(32, 32).isNull());
        EXPECT_EQ(frame.ToolBar()->widgetForAction(actions[i])->size(), QSize(39, 38));
    }
    EXPECT_EQ(frame.ToolBar()->iconSize(), QSize(32, 32));
    EXPECT_FALSE(frame.ToolBar()->isMovable());
    EXPECT_TRUE(frame.statusBar()->isVisible());
    EXPECT_EQ(frame.centralWidget(), frame.View());
}

TEST_F(MainFrameTest, ToolbarButtonsRunTheListCommands)
{
    WriteLog(folder, 2);
    CMainFrame frame(log, document);
    frame.show();
    // Action 3 is Delete in the toolbar order; it removes one of the two records from both the log
    // and the list.
    frame.ToolBar()->actions().at(3)->trigger();
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_EQ(frame.View()->topLevelItemCount(), 1);
}

// A stand-in viewer on PATH that writes its arguments to a file.
std::string InstallViewer(const TempFolder& folder)
{
    std::filesystem::create_directory(folder.File("bin"));
    const std::string script = folder.File("bin/pagora");
    const std::string record = folder.File("viewer-arguments");
    // echo joins all arguments on one line with blanks, so a print comes back as "/P path". The
    // .part file and the rename make the file appear only when it is complete.
    WriteBytes(script, "#!/bin/sh\necho \"$@\" > '" + record + ".part'\nmv '" + record + ".part' '" + record + "'\n");
    chmod(script.c_str(), 0755);
    qputenv("PATH", QByteArray::fromStdString(folder.File("bin") + ":") + qgetenv("PATH"));
    // Returns the arguments file's path for the caller to wait on.
    return record;
}

bool Enabled(const CMainFrame& frame, int command)
{
    return frame.Action(command)->isEnabled();
}

TEST_F(MainFrameTest, RowCommandsAreEnabledOnlyWhenTheyCanAct)
{
    // Record 0 names a fax file; record 1 is pageless with an empty path.
    std::string bytes = RecordBytes(MakeRecord(0, folder.File("a.tif")));
    FaxRecord pageless = MakeRecord(1, "");
    pageless.pages = 0;
    bytes += RecordBytes(pageless);
    WriteBytes(folder.File("kelfax.dat"), bytes);
    CMainFrame frame(log, document);
    frame.show();
    // Row 0 starts selected and has a fax file, so View, Print and Delete are all enabled.
    EXPECT_TRUE(Enabled(frame, ID_VIEW) && Enabled(frame, ID_PRINT) && Enabled(frame, ID_DELETE));
    frame.View()->setCurrentItem(frame.View()->topLevelItem(1));
    // A pageless row can be deleted but has nothing to view or print.
    EXPECT_FALSE(Enabled(frame, ID_VIEW) || Enabled(frame, ID_PRINT));
    EXPECT_TRUE(Enabled(frame, ID_DELETE));
    frame.View()->clearSelection();
    EXPECT_FALSE(Enabled(frame, ID_VIEW) || Enabled(frame, ID_PRINT) || Enabled(frame, ID_DELETE));
    // Receive and Setup stay enabled with no row selected.
    EXPECT_TRUE(Enabled(frame, ID_RECEIVE) && Enabled(frame, ID_SETUP));
}

// Every command from the keyboard alone: the arrows and Return in the list, Delete, and the
// menus' shortcuts.
TEST_F(MainFrameTest, KeyboardAloneReachesEveryCommand)
{
    const std::string viewerRecord = InstallViewer(folder);
    WriteLog(folder, 3);
    CMainFrame frame(log, document);
    frame.show();
    // Activating the window gives the list keyboard focus, which the next check requires.
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CPagora* list = frame.View();
    EXPECT_EQ(QApplication::focusWidget(), list);
    // Down moves to row 1, so Return views fax 1 and Ctrl+P prints it.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return access(viewerRecord.c_str(), F_OK) == 0; }, 5000));
    EXPECT_EQ(ReadBytes(viewerRecord), folder.File("fax 1.tif") + "\n");
    // Removing the arguments file lets the next wait detect the print run alone.
    std::filesystem::remove(viewerRecord);
    QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return access(viewerRecord.c_str(), F_OK) == 0; }, 5000));
    EXPECT_EQ(ReadBytes(viewerRecord), "/P " + folder.File("fax 1.tif") + "\n");
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(log.GetCount(), 2);
    EXPECT_FALSE(std::filesystem::exists(folder.File("fax 1.tif")));

    // Tab leaves the list for the buttons; Space on the Delete button deletes the selected fax.
    QTest::keyClick(list, Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, list);
    ASSERT_EQ(focused, frame.ToolBar()->widgetForAction(frame.Action(ID_RECEIVE)));
    // Three more Tabs pass View and Print to reach Delete, following the toolbar order.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), frame.ToolBar()->widgetForAction(frame.Action(ID_DELETE)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(log.GetCount(), 1);
    list->setFocus();

    // Receive with no modem on the ports says so; About names the version.
    const auto settings = OpenSettings();
    // All four ports point at a path that does not exist, so Receive finds no modem.
    for (int port = 1; port <= 4; ++port)
        settings->setValue(QString("Ports/COM%1").arg(port), QString::fromStdString(folder.File("no-such-port")));
    settings->sync();
    {
        ModalAnswerer answerer;
        QTest::keyClick(list, Qt::Key_R, Qt::ControlModifier);
        // Receive runs in the background; the wait ends when Receiving turns false, after the one
        // error message.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->Receiving(); }, 10000));
        ASSERT_EQ(answerer.messages.size(), 1u);
        // The window manager gives the frame back its activation once the message box closed.
        QApplication::setActiveWindow(&frame);
        QTest::keyClick(list, Qt::Key_F1);
        // F1 opens About, whose text is the second message collected.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answerer.messages.size() == 2; }, 5000));
        EXPECT_TRUE(answerer.messages[0].starts_with("Cannot detect modem")) << answerer.messages[0];
        EXPECT_NE(answerer.messages[1].find(PELORIN_VERSION), std::string::npos) << answerer.messages[1];
    }
    // Removing the ports keeps them from affecting later tests.
    settings->remove("Ports");
    settings->sync();
    QApplication::setActiveWindow(&frame);
    // Ctrl+Q closes the frame.
    QTest::keyClick(list, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(frame.isVisible());
}

// After Receive the new faxes are selected and the status bar, not a message box, counts them.
TEST_F(MainFrameTest, ReceiveSelectsTheNewFaxesAndCountsThemInTheStatusBar)
{
    DataFolderSetup data(folder);
    // An empty failure string means the data folder was prepared.
    ASSERT_EQ(data.folder.failure, "");
    // Two records exist before receiving, so the new faxes become records 2 and 3.
    WriteBytes(data.log.Path(), RecordBytes(MakeRecord(0, folder.File("a.tif"))) + RecordBytes(MakeRecord(1, "")));
    ModemEmulator modem({{"+1 555 0100", 30, 0, {}}, {"+1 555 0101", 40, 0, {}}});
    ASSERT_TRUE(modem.Start());
    const auto settings = OpenSettings();
    settings->setValue("Ports/COM1", QString::fromStdString(modem.DevicePath()));
    // Ports 2 to 4 point nowhere, so only the emulator on the first port answers.
    for (int port = 2; port <= 4; ++port)
        settings->setValue(QString("Ports/COM%1").arg(port), QString::fromStdString(folder.File("no-such-port")));
    settings->sync();
    CMainFrame frame(data.log, data.document);
    frame.show();
    {
        ModalAnswerer answerer;
        frame.Action(ID_RECEIVE)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.View()->Receiving(); }, 30000));
        // No message box was shown, so the count of new faxes reached the status bar instead.
        EXPECT_EQ(answerer.messages, std::vector<std::string>());
    }
    settings->remove("Ports");
    ASSERT_EQ(frame.View()->topLevelItemCount(), 4);
    std::vector<int> selected;
    for (const QModelIndex& index : frame.View()->selectionModel()->selectedRows())
        selected.push_back(frame.View()->RecordOfRow(index.row()));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, std::vector<int>({2, 3}));
    EXPECT_EQ(frame.StatusNote(), "2 new faxes stored.");
    EXPECT_TRUE(Enabled(frame, ID_RECEIVE));
}

// While another download holds the data folder (the background check), Receive steps back at
// once and says so in the status bar: no message box, nothing asked of the modem.
TEST_F(MainFrameTest, ReceiveWhileAnotherDownloadRunsSaysSoInTheStatusBar)
{
    DataFolderSetup data(folder);
    ASSERT_EQ(data.folder.failure, "");
    ModemEmulator modem({{"+1 555 0100", 30, 0, {}}});
    ASSERT_TRUE(modem.Start());
    const auto settings = OpenSettings();
    settings->setValue("Ports/COM1", QString::fromStdString(modem.DevicePath()));
    settings->sync();
    // Holding the download lock on the data folder makes Receive find another download running.
    const DownloadLock background(data.folder.path);
    ASSERT_TRUE(background.Held());
    CMainFrame frame(data.log, data.document);
    frame.show();
    {
        ModalAnswerer answerer;
        frame.Action(ID_RECEIVE)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.View()->Receiving(); }, 30000));
        EXPECT_EQ(answerer.messages, std::vector<std::string>());
    }
    settings->remove("Ports");
    EXPECT_EQ(frame.StatusNote(), LoadResString(IDS_DOWNLOAD_RUNNING));
    // The emulator received no commands, so Receive never opened the modem.
    EXPECT_TRUE(modem.Commands().empty());
    EXPECT_TRUE(Enabled(frame, ID_RECEIVE));
}

// The title counts the unread faxes, as marks change and as faxes of another download arrive;
// the newest of those is selected.
TEST_F(MainFrameTest, TitleCountsTheUnreadFaxesAndTheNewestArrivalIsSelected)
{
    // Records 0 and 2 are unread, so the title counts 2.
    WriteLog(folder, 3, {1, 0, 1});
    CMainFrame frame(log, document);
    frame.show();
    QApplication::setActiveWindow(&frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    EXPECT_EQ(frame.windowTitle(), "Quenmar (2 unread)");
    QTest::keyClick(frame.View(), Qt::Key_Home);
    // Home selects row 0, and Ctrl+Shift+U marks it read, so the count drops to 1.
    QTest::keyClick(frame.View(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame.windowTitle(), "Quenmar (1 unread)");

    CFaxLog background;
    background.SetPath(log.Path());
    // A separate log object appends record 3. Within the wait the title counts it, and the new
    // record becomes the only selection.
    ASSERT_EQ(background.AppendRecord(MakeRecord(3, folder.File("fax 3.tif"))), 1);
    ASSERT_TRUE(QTest::qWaitFor([&frame] { return frame.windowTitle() == "Quenmar (2 unread)"; }, 5000));
    const QModelIndexList selected = frame.View()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(frame.View()->RecordOfRow(selected[0].row()), 3);

    // Ctrl+A selects all rows; marking them read leaves the bare title with no count.
    QTest::keyClick(frame.View(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(frame.View(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(frame.windowTitle(), "Quenmar");
}

// The faxes that Receive stores get the actions chosen for new faxes; a command that fails is
// told in a message and leaves its fax unread, and it gets its arguments as they are.
TEST_F(MainFrameTest, FaxesThatReceiveStoresGetTheActionsAndAFailureIsTold)
{
    DataFolderSetup data(folder);
    ASSERT_EQ(data.folder.failure, "");
    ModemEmulator modem({{"+1 555 0100", 30, 0, {{ReadPageFile(MODEM_SAMPLES_DIR "/page1.g3"), false}}}});
    ASSERT_TRUE(modem.Start());
    const std::string command = folder.File("command");
    // The command writes each argument followed by a bar, then fails with exit status 3.
    WriteBytes(command, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + folder.File("arguments") + "'\nexit 3\n");
    chmod(command.c_str(), 0755);
    const auto settings = OpenSettings();
    settings->setValue("Ports/COM1", QString::fromStdString(modem.DevicePath()));
    for (int port = 2; port <= 4; ++port)
        settings->setValue(QString("Ports/COM%1").arg(port), QString::fromStdString(folder.File("no-such-port")));
    settings->setValue("NewFaxes/RunCommand", true);
    // {sender} and {pages} become two arguments, the sender with its blanks kept as one, which
    // gives "+1 555 0100|1|".
    settings->setValue("NewFaxes/Command", QString::fromStdString(command + " {sender} {pages}"));
    settings->sync();
    CMainFrame frame(data.log, data.document);
    frame.show();
    {
        ModalAnswerer answerer;
        frame.Action(ID_RECEIVE)->trigger();
        // The failure message arrives while receiving, so the wait is for the message, not for the
        // end of Receive.
        EXPECT_TRUE(QTest::qWaitFor([&answerer] { return !answerer.messages.empty(); }, 10000));
        ASSERT_EQ(answerer.messages.size(), 1u);
        EXPECT_NE(answerer.messages[0].find("for the fax from +1 555 0100 of "), std::string::npos) << answerer.messages[0];
        EXPECT_NE(answerer.messages[0].find(" failed (exit status 3)."), std::string::npos) << answerer.messages[0];
    }
    settings->remove("Ports");
    settings->remove("NewFaxes");
    EXPECT_EQ(ReadBytes(folder.File("arguments")), "+1 555 0100|1|");
    EXPECT_EQ(frame.StatusNote(), "1 new fax stored.");
    FaxRecord record {};
    ASSERT_EQ(data.log.ReadRecord(0, &record), 1);
    // The failed command leaves the fax unread, and the title count shows the same.
    EXPECT_EQ(record.unread, 1);
    EXPECT_EQ(frame.windowTitle(), "Quenmar (1 unread)");
}

// The settings file that closing the window writes may hold the remote-retrieval password: it
// is the user's alone, under any umask.
TEST_F(MainFrameTest, WindowPlaceAndColumnWidthsAreKeptBetweenRunsInAPrivateFile)
{
    // Removing the file first means closing the window creates it anew, so its mode comes from
    // that write.
    std::filesystem::remove(SettingsFilePath());
    // A umask of 022 would leave a new file readable by others, yet the file must still come out
    // as 0600.
    const mode_t savedMask = umask(022);
    {
        CMainFrame frame(log, document);
        frame.show();
        frame.setGeometry(QRect(40, 50, 640, 480));
        frame.View()->header()->resizeSection(1, 211);
        // Closing the frame stores its geometry and the column width.
        frame.close();
    }
    umask(savedMask);
    struct stat status {};
    ASSERT_EQ(stat(SettingsFilePath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    CMainFrame again(log, document);
    again.show();
    EXPECT_EQ(again.size(), QSize(640, 480));
    EXPECT_EQ(again.View()->header()->sectionSize(1), 211);
    // Clearing the settings keeps the saved size out of later tests.
    OpenSettings()->clear();
}

TEST_F(MainFrameTest, ComingForwardRestoresAMinimisedFrame)
{
    CMainFrame frame(log, document);
    frame.showMinimized();
    ASSERT_TRUE(frame.isMinimized());
    frame.ComeForward();
    EXPECT_FALSE(frame.isMinimized());
    EXPECT_TRUE(frame.isVisible());
}

TEST(SingleInstanceTest, SecondStartFindsTheFirstAndAsksItToComeForward)
{
    // The key is derived from the data folder path, so both instances use the same one.
    const QString key = SingleInstance::KeyFor("/home/user/Pelorin/data/");
    SingleInstance first(key);
    SingleInstance second(key);
    // Before first listens, no instance answers.
    EXPECT_FALSE(second.AskRunningInstance()) << "nobody runs yet";
    int asked = 0;
    // Each successful AskRunningInstance runs first's callback once, as the counts 1 and then 2
    // show.
    ASSERT_TRUE(first.Listen([&asked] { ++asked; }));
    EXPECT_TRUE(second.AskRunningInstance());
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked == 1; }, 5000));
    EXPECT_TRUE(second.AskRunningInstance());
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked == 2; }, 5000));
}

TEST(SingleInstanceTest, InstanceThatWasKilledDoesNotBlockTheNextStart)
{
    const QString key = SingleInstance::KeyFor("/home/user/stale/data/");
    // A plain file left at the socket path must neither count as a running instance nor stop
    // Listen.
    WriteBytes(key.toStdString(), "left behind");
    SingleInstance next(key);
    EXPECT_FALSE(next.AskRunningInstance());
    EXPECT_TRUE(next.Listen([] {}));
    SingleInstance later(key);
    EXPECT_TRUE(later.AskRunningInstance());
}

// The socket lies in the user's private runtime folder, named from the data folder: a socket
// that another user made under the old shared name in the temporary folder stops nothing, and
// a second installation with a data folder of its own is an instance of its own.
TEST(SingleInstanceTest, OnlyAnInstanceOfTheSameUserAndDataFolderIsFound)
{
    QLocalServer foreign;
    // Frees the old shared name first, so the foreign server can listen on it even if an earlier
    // run left it behind.
    QLocalServer::removeServer(QString("pelorin-fax-%1").arg(getuid()));
    ASSERT_TRUE(foreign.listen(QString("pelorin-fax-%1").arg(getuid())));
    const QString key = SingleInstance::KeyFor("/opt/first/data/");
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_TRUE(key.startsWith(runtime + "/")) << key.toStdString();
    struct stat status {};
    ASSERT_EQ(stat(runtime.toLocal8Bit().constData(), &status), 0);
    // The runtime folder must be private to the user, with mode 0700.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    SingleInstance first(key);
    EXPECT_FALSE(first.AskRunningInstance()) << "the other user's socket is not this instance";
    ASSERT_TRUE(first.Listen([] {}));
    const QString other = SingleInstance::KeyFor("/opt/second/data/");
    // A different data folder gives a different key, so the two installations do not find each
    // other.
    EXPECT_NE(other, key);
    SingleInstance second(other);
    EXPECT_FALSE(second.AskRunningInstance());
}

} // namespace
