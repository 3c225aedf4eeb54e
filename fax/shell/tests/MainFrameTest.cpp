#include "FaxDoc.h"
#include "LogFixture.h"
#include "MainFrame.h"
#include "Pagora.h"
#include "SingleInstance.h"

#include <QApplication>
#include <QDialog>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class MainFrameTest : public ::testing::Test {
protected:
    MainFrameTest() { log.SetPath(folder.File("kelfax.dat")); }

    TempFolder folder;
    CFaxLog log;
    CFaxDoc document;
};

TEST(CentredPositionTest, CentresTheFrameOnTheScreen)
{
    EXPECT_EQ(CentredPosition(QSize(1024, 768), QSize(515, 415)), QPoint(254, 176));
    EXPECT_EQ(CentredPosition(QSize(640, 480), QSize(515, 415)), QPoint(62, 32));
    EXPECT_EQ(CentredPosition(QSize(500, 400), QSize(515, 415)), QPoint(-7, -7));
}

TEST_F(MainFrameTest, OpensAsQuenmarWithoutMenuAndWithTheFiveButtonsInOrder)
{
    CMainFrame frame(log, document);
    frame.show();
    EXPECT_EQ(frame.size(), QSize(515, 415));
    EXPECT_EQ(frame.windowTitle(), "Quenmar");
    EXPECT_EQ(frame.findChild<QMenuBar*>(), nullptr);
    struct Button {
        int command;
        const char* prompt;
        const char* tip;
    };
    const Button buttons[] = {
        {32782, "Download faxes from modem", "Download"}, {32783, "View this fax", "View"},
        {32785, "Print this fax", "Print"},               {32784, "Delete this fax", "Delete"},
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
    frame.ToolBar()->actions().at(3)->trigger();
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_EQ(frame.View()->topLevelItemCount(), 1);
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
    const QString key = QString("shell-test-%1").arg(getpid());
    SingleInstance first(key);
    SingleInstance second(key);
    EXPECT_FALSE(second.AskRunningInstance()) << "nobody runs yet";
    int asked = 0;
    ASSERT_TRUE(first.Listen([&asked] { ++asked; }));
    EXPECT_TRUE(second.AskRunningInstance());
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked == 1; }, 5000));
    EXPECT_TRUE(second.AskRunningInstance());
    EXPECT_TRUE(QTest::qWaitFor([&asked] { return asked == 2; }, 5000));
}

TEST(SingleInstanceTest, InstanceThatWasKilledDoesNotBlockTheNextStart)
{
    const QString key = QString("shell-test-stale-%1").arg(getpid());
    const std::string socketPath = QDir::tempPath().toStdString() + "/" + key.toStdString();
    WriteBytes(socketPath, "left behind");
    SingleInstance next(key);
    EXPECT_FALSE(next.AskRunningInstance());
    EXPECT_TRUE(next.Listen([] {}));
    SingleInstance later(key);
    EXPECT_TRUE(later.AskRunningInstance());
}

} // namespace
