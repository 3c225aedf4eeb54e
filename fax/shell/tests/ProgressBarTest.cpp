/*
 * Tests the status-bar progress bar in three ways: the geometry function ProgressBarRect over a
 * table of cases, a bar built without a status bar, and bars shown in a real main frame. The frame
 * fixture builds a temporary folder, log, document and frame in member order, because each later
 * member takes the earlier ones. It shows the frame so the status bar has real geometry. The frame
 * tests check the message, the control's place and positions, and what the pane shows once the
 * bars are destroyed.
 */
#include "FaxDoc.h"
#include "LogFixture.h"
#include "MainFrame.h"
#include "ProgressBar.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace {

struct RectCase {
    const char* name;
    QRect pane;
    int messageWidth;
    int blankWidth;
    bool hasMessage;
    int sizePercent;
    QRect expected;
};

TEST(ProgressBarRectTest, PlacesTheBarAfterTheMessageWithinThePane)
{
    // The bar starts after the message plus four blanks, or at the pane's left when there is no
    // message, and is inset vertically by a tenth of the pane's height. In the third case it
    // starts at 50 + 20 + 4 × 3 = 82, sits 3 below the top of a 30 pixel pane with height 24, and
    // takes half of the 168 pixels left to the pane's right edge, which is 84. Widths that would
    // fall below zero become zero.
    const RectCase cases[] = {
        {"after a 100 pixel message, 99 percent", {0, 0, 400, 20}, 100, 4, true, 99, {116, 2, 282, 16}},
        {"empty message starts at the pane's left", {10, 5, 400, 20}, 100, 4, false, 99, {10, 7, 396, 16}},
        {"pane offset", {50, 0, 200, 30}, 20, 3, true, 50, {82, 3, 84, 24}},
        {"below zero percent never ends left of its start", {0, 0, 400, 20}, 100, 4, true, -50, {116, 2, 0, 16}},
        {"above a hundred percent widens beyond the pane", {0, 0, 400, 20}, 100, 4, true, 110, {116, 2, 312, 16}},
        {"message wider than the pane", {0, 0, 100, 9}, 200, 4, true, 99, {216, 0, 0, 9}},
    };
    for (const RectCase& c : cases)
        EXPECT_EQ(ProgressBarRect(c.pane, c.messageWidth, c.blankWidth, c.hasMessage, c.sizePercent), c.expected)
            << c.name;
}

TEST(ProgressBarTest, DoesNothingWithoutAStatusBar)
{
    // With no status bar, the position calls return 0 and Resize reports failure.
    CProgressBar bar(nullptr, "1/1 - Page 1", 99, 1000, 0);
    EXPECT_EQ(bar.OffsetPos(100), 0);
    EXPECT_EQ(bar.SetPos(1000), 0);
    EXPECT_FALSE(bar.Resize());
}

class ProgressBarFrameTest : public ::testing::Test {
protected:
    ProgressBarFrameTest()
        : document(log, folder.Path() + "/")
        , frame(log, document)
    {
        log.SetPath(folder.File("kelfax.dat"));
        frame.show();
    }

    QStatusBar* StatusBar() const { return frame.statusBar(); }
    QProgressBar* Control() const { return StatusBar()->findChild<QProgressBar*>(); }

    TempFolder folder;
    CFaxLog log;
    CFaxDoc document;
    CMainFrame frame;
};

TEST_F(ProgressBarFrameTest, ShowsTheMessageAndTheBarAfterItAndClearsThePaneWhenDestroyed)
{
    {
        CProgressBar bar(StatusBar(), "2/3 - Page 1", 99, 1000, 0);
        EXPECT_EQ(StatusBar()->currentMessage(), "2/3 - Page 1");
        ASSERT_NE(Control(), nullptr);
        const QFontMetrics metrics(StatusBar()->font());
        EXPECT_EQ(Control()->geometry(), ProgressBarRect(StatusBar()->contentsRect(),
                                                         metrics.horizontalAdvance("2/3 - Page 1"),
                                                         metrics.horizontalAdvance(' '), true, 99));
        // OffsetPos returns the position before the move: 0, then 400, then 800, while the third
        // move, to 1200, is held at the maximum of 1000.
        EXPECT_EQ(bar.OffsetPos(400), 0);
        EXPECT_EQ(bar.OffsetPos(400), 400);
        EXPECT_EQ(bar.OffsetPos(400), 800);
        EXPECT_EQ(Control()->value(), 1000) << "the position stops at the maximum";
        EXPECT_EQ(bar.SetPos(1000), 1000);
        bar.Clear();
        EXPECT_TRUE(Control()->isHidden());
        // Clear hides the control without destroying it, and a move of zero is enough to show it
        // again.
        bar.OffsetPos(0);
        EXPECT_FALSE(Control()->isHidden()) << "moving it shows it again";
    }
    EXPECT_EQ(Control(), nullptr);
    EXPECT_EQ(StatusBar()->currentMessage(), "");
}

TEST_F(ProgressBarFrameTest, SecondBarOnTheSamePaneRestoresTheEmptyTextNotTheFirstMessage)
{
    auto first = std::make_unique<CProgressBar>(StatusBar(), "1/2 - Page 1", 99, 10, 0);
    {
        // The second bar on pane 0 replaces the first one's message; when destroyed, each bar
        // restores the empty text, so the first message never comes back.
        CProgressBar second(StatusBar(), "1/2 - Page 2", 99, 10, 0);
        EXPECT_EQ(StatusBar()->currentMessage(), "1/2 - Page 2");
    }
    EXPECT_EQ(StatusBar()->currentMessage(), "");
    first.reset();
    EXPECT_EQ(StatusBar()->currentMessage(), "");
}

TEST_F(ProgressBarFrameTest, PaneThatDoesNotExistFailsCreation)
{
    CProgressBar bar;
    // The frame's status bar has a pane 0 but no pane 1, so only the second Create succeeds, and
    // the failed one leaves no progress control behind.
    EXPECT_FALSE(bar.Create(StatusBar(), "x", 99, 10, 1));
    EXPECT_EQ(Control(), nullptr);
    EXPECT_TRUE(bar.Create(StatusBar(), "x", 99, 10, 0));
}

} // namespace
