/*
 * Drives the fax list widget against a real log file in a temporary folder and checks what it
 * draws and what its commands do to the log, the fax files and an external viewer. The fixture's
 * Open writes a log with a chosen number of records and unread marks, points the log at it and
 * shows a fresh list over it. InstallViewer puts an executable script first on PATH, so View and
 * Print can be observed through the file that script writes. Tests grab the viewport as an image
 * and count pixels inside a row's band to check colours, boldness and alignment. Some tests fork a
 * second process to change the log while the list is open.
 */
#include "FaxDoc.h"
#include "LogFixture.h"
#include "ModalAnswerer.h"
#include "FaxListView.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Antialiased red text: strongly red pixels, not highlight blue, black or grey.
bool IsRed(const QColor& colour)
{
    // The thresholds accept the reddish edge pixels of antialiased glyphs and reject blue, black
    // and grey, whose red, green and blue stay close together.
    return colour.red() > 150 && colour.green() < 100 && colour.blue() < 100;
}

// A log in a private folder, the list over it, and a stand-in viewer `pagora` on PATH that
// writes its arguments, one per line, to a file.
class PagoraTest : public ::testing::Test {
protected:
    // A second call replaces the earlier list: it rewrites the log and drops the old view through
    // the unique_ptr. The returned bytes are kept so a test can prove that a command left the log
    // file byte for byte unchanged.
    void Open(int records, const std::vector<int>& unread = {})
    {
        logBytes = WriteLog(folder, records, unread);
        log.SetPath(folder.File("kelfax.dat"));
        view = std::make_unique<CPagora>(log, document);
        // A fixed size keeps pixel positions, and the width the last column stretches to, the same
        // from run to run.
        view->resize(700, 300);
        view->show();
    }

    void InstallViewer()
    {
        std::filesystem::create_directory(folder.File("bin"));
        const std::string script = folder.File("bin/pagora");
        // Each argument goes on its own line, so a path with blanks comes back as one entry. The
        // list is written to a .part file and then renamed, so the arguments file appears only
        // once it is complete.
        WriteBytes(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + ArgsFile() + ".part'\nmv '"
                               + ArgsFile() + ".part' '" + ArgsFile() + "'\n");
        chmod(script.c_str(), 0755);
        // Prepending the private bin folder makes this script the first viewer found on PATH.
        qputenv("PATH", QByteArray::fromStdString(folder.File("bin") + ":") + qgetenv("PATH"));
    }

    std::string ArgsFile() const { return folder.File("viewer-arguments"); }

    std::vector<std::string> ViewerArguments()
    {
        // Waits up to 5000 ms because the viewer runs as a separate process. An empty vector means
        // it never ran, and that fails any comparison with expected arguments.
        if (!QTest::qWaitFor([this] { return access(ArgsFile().c_str(), F_OK) == 0; }, 5000))
            return {};
        std::vector<std::string> arguments;
        std::istringstream lines(ReadBytes(ArgsFile()));
        for (std::string line; std::getline(lines, line);)
            arguments.push_back(line);
        return arguments;
    }

    void SelectRow(int row)
    {
        // ClearAndSelect with Rows replaces the selection with the whole row, as a click would.
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    int SelectedRow() const
    {
        const auto rows = view->selectionModel()->selectedRows();
        // -1 stands for no selection. With several rows selected, only the first one reported is
        // returned.
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // The unread mark lives in column 0's UserRole data: the tests use 1 for unread and 0 for
    // read.
    int Unread(int row) const { return view->topLevelItem(row)->data(0, Qt::UserRole).toInt(); }

    FaxRecord Stored(int n)
    {
        FaxRecord record {};
        // ReadRecord must return 1. On failure the zero-filled record comes back, so later checks
        // fail instead of reading garbage.
        EXPECT_EQ(log.ReadRecord(n, &record), 1);
        return record;
    }

    // The blank in each name makes every fax path test how an argument with spaces reaches the
    // viewer.
    std::string Fax(int i) const { return folder.File("fax " + std::to_string(i) + ".tif"); }

    // Counts the pixels that `match` in the part of a row's band that lies in [left, right).
    template <typename Match>
    int CountPixels(const QImage& image, int row, Match match, int left = 0, int right = -1)
    {
        // Only the band's top and bottom are used, and both are included. A negative right means
        // the full image width: with left 680 and right -1 on a 700-wide image, the 20 rightmost
        // columns are scanned.
        const QRect band = view->visualRect(view->model()->index(row, 0));
        const int end = right < 0 ? image.width() : right;
        int count = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = left; x < end; ++x)
                count += match(image.pixelColor(x, y));
        return count;
    }

    // Declared first, so the folder exists before the log and document that use its paths and is
    // destroyed after them.
    TempFolder folder;
    CFaxLog log;
    CFaxDoc document{log, folder.Path() + "/"};
    std::string logBytes;
    // Declared last, so the list is destroyed before the log and document it was built over.
    std::unique_ptr<CPagora> view;
};

TEST_F(PagoraTest, EmptyLogShowsTheFiveHeadersAndNoRowOrSelection)
{
    Open(0);
    ASSERT_EQ(view->columnCount(), 5);
    const char* headers[] = {"Date & Time", "Fax Number", "Status", "Pages", "Duration"};
    const int widths[] = {130, 150, 75, 50, 80};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(view->headerItem()->text(column).toStdString(), headers[column]);
        // The widths are minimums, because the last column may grow to fill the viewport; the next
        // check requires exactly that.
        EXPECT_GE(view->header()->sectionSize(column), widths[column]);
    }
    EXPECT_EQ(view->header()->sectionPosition(4) + view->header()->sectionSize(4), view->viewport()->width())
        << "the last column takes the rest of the window";
    EXPECT_EQ(view->topLevelItemCount(), 0);
    EXPECT_EQ(SelectedRow(), -1);
    // The hint says what fills the list.
    const QImage image = view->viewport()->grab().toImage();
    const QColor base = view->palette().color(QPalette::Base);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixelColor(x, y) != base;
    EXPECT_GT(inked, 100);
}

TEST_F(PagoraTest, RowsFollowTheLogOrderWithRowZeroSelected)
{
    // Records 0 and 2 are unread and record 1 is read.
    Open(3, {1, 0, 1});
    ASSERT_EQ(view->topLevelItemCount(), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(view->topLevelItem(row)->text(1).toStdString(), "+49 30 " + std::to_string(1000 + row));
    EXPECT_EQ(Unread(0), 1);
    EXPECT_EQ(Unread(1), 0);
    EXPECT_EQ(SelectedRow(), 0);
}

TEST_F(PagoraTest, UnreadRowsAreRedReadRowsNotAndTheSelectionReachesTheRightEdge)
{
    Open(3, {1, 0, 1});
    const QImage image = view->viewport()->grab().toImage();
    const QColor highlight = view->palette().color(QPalette::Highlight);
    const auto isHighlight = [&highlight](const QColor& colour) { return colour == highlight; };
    // Row 0 starts selected, so its text is in highlight colours. Row 1 is read, so only row 2 may
    // show unread red.
    EXPECT_EQ(CountPixels(image, 0, IsRed), 0) << "the selected row is drawn in highlight colours";
    EXPECT_EQ(CountPixels(image, 1, IsRed), 0);
    EXPECT_GT(CountPixels(image, 2, IsRed), 20);
    const int edge = image.width() - 20;
    // Every pixel in the last 20 columns of row 0 must be the highlight colour, for example 20 ×
    // 22 = 440 pixels for a 22-pixel row.
    EXPECT_EQ(CountPixels(image, 0, isHighlight, edge, image.width()),
              20 * view->visualRect(view->model()->index(0, 0)).height());
}

TEST_F(PagoraTest, FaxNumberThatFitsIsCentredOneTooWideIsCutAndLeftAligned)
{
    // Both rows are read, so no red text disturbs the lightness test. Row 1 is measured because
    // row 0 is selected and highlighted.
    Open(2, {0, 0});
    FaxRecord wide = MakeRecord(2, "", 0);
    // Twenty W characters are wider than the 150-pixel column set below.
    SetRecordText(wide.faxNumber, std::string(20, 'W'));
    view->AddRecordRow(wide);
    view->header()->resizeSection(1, 150);
    const QImage image = view->viewport()->grab().toImage();
    const int cellLeft = view->header()->sectionViewportPosition(1);
    const int cellRight = cellLeft + view->header()->sectionSize(1);
    // For each pixel column of the fax number cell, records x once if any pixel in the row's band
    // is darker than lightness 128. This gives the first and last inked columns.
    const auto inkColumns = [&](int row) {
        const QRect band = view->visualRect(view->model()->index(row, 0));
        std::vector<int> columns;
        for (int x = cellLeft; x < cellRight; ++x)
            for (int y = band.top(); y <= band.bottom(); ++y)
                if (image.pixelColor(x, y).lightness() < 128) {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    const std::vector<int> fitting = inkColumns(1);
    const std::vector<int> cut = inkColumns(2);
    ASSERT_FALSE(fitting.empty());
    ASSERT_FALSE(cut.empty());
    EXPECT_GT(fitting.front() - cellLeft, 20) << "centred";
    // Centred means the blank margins on the two sides differ by at most 3 pixels.
    EXPECT_NEAR(fitting.front() - cellLeft, cellRight - fitting.back(), 3) << "centred";
    EXPECT_LE(cut.front() - cellLeft, 8) << "left-aligned";
    EXPECT_LT(cut.back(), cellRight - 4) << "cut inside its cell";
}

TEST_F(PagoraTest, ViewClearsTheUnreadMarkInLogAndListAndPassesAPathWithBlanksWhole)
{
    InstallViewer();
    Open(2);
    // Row 0 is the one viewed, since Open leaves it selected.
    view->OnView();
    EXPECT_EQ(Stored(0).unread, 0);
    EXPECT_EQ(Stored(1).unread, 1);
    EXPECT_EQ(Unread(0), 0);
    // The fax path contains a blank and still arrives as a single argument.
    EXPECT_EQ(ViewerArguments(), std::vector<std::string> {Fax(0)});
    // A fresh list built over the same log shows the cleared mark, which proves it was written to
    // the file and not only to the item.
    CPagora restarted(log, document);
    EXPECT_EQ(restarted.topLevelItem(0)->data(0, Qt::UserRole).toInt(), 0) << "black after a restart";
}

TEST_F(PagoraTest, PrintClearsTheMarkAndStartsTheViewerWithPrintOption)
{
    InstallViewer();
    Open(2);
    view->selectionModel()->select(view->model()->index(1, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->OnPrint();
    EXPECT_EQ(Stored(1).unread, 0);
    EXPECT_EQ(Unread(1), 0);
    // Print starts the same viewer with /P placed before the path.
    EXPECT_EQ(ViewerArguments(), (std::vector<std::string> {"/P", Fax(1)}));
}

TEST_F(PagoraTest, DoubleClickOnARowOpensItAndBelowTheLastRowNothing)
{
    InstallViewer();
    Open(2);
    const QRect lastRow = view->visualRect(view->model()->index(1, 0));
    // A double-click 30 pixels below the last row hits no item. The unchanged log bytes show that
    // nothing was marked.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(lastRow.center().x(), lastRow.bottom() + 30));
    EXPECT_EQ(ReadBytes(folder.File("kelfax.dat")), logBytes);
    // This targets the centre of column 2 of row 1, so a double-click away from the first column
    // still opens the row.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(1, 2)).center());
    EXPECT_EQ(Stored(1).unread, 0);
    EXPECT_EQ(ViewerArguments(), std::vector<std::string> {Fax(1)});
}

TEST_F(PagoraTest, RowCommandsWithoutASelectedRowDoNothing)
{
    Open(2);
    // Clearing the selection while rows exist covers one no-selection case; reopening with an
    // empty log covers the other.
    view->selectionModel()->clearSelection();
    view->OnView();
    view->OnPrint();
    view->OnDelete();
    EXPECT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(ReadBytes(folder.File("kelfax.dat")), logBytes);
    Open(0);
    view->OnView();
    view->OnPrint();
    view->OnDelete();
    EXPECT_EQ(log.GetCount(), 0);
}

// selectedAfter is the row selected after the delete, or -1 for none.
struct DeleteCase {
    const char* name;
    int rows;
    int deleted;
    int selectedAfter;
};

class PagoraDeleteTest : public PagoraTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(PagoraDeleteTest, RemovesRowRecordAndFaxAndSelectsTheRowThatTakesItsPlace)
{
    const DeleteCase& c = GetParam();
    Open(c.rows);
    view->selectionModel()->select(view->model()->index(c.deleted, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->OnDelete();
    EXPECT_EQ(view->topLevelItemCount(), c.rows - 1);
    EXPECT_EQ(log.GetCount(), c.rows - 1);
    // Deleting row 2 of 3 leaves rows 0 and 1, so the selection falls back to row 1. Deleting row
    // 0 selects the new row 0. Deleting the only row leaves no selection.
    EXPECT_EQ(SelectedRow(), c.selectedAfter);
    EXPECT_FALSE(std::filesystem::exists(Fax(c.deleted)));
    // Each remaining row must name the log record at its own index, which shows rows and records
    // shifted together.
    for (int row = 0; row < c.rows - 1; ++row)
        EXPECT_EQ(std::string(RecordText(Stored(row).faxNumber)), view->topLevelItem(row)->text(1).toStdString());
    // No .tmp file may remain in the folder after the delete.
    for (const std::string& name : folder.Names())
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PagoraDeleteTest,
                         ::testing::Values(DeleteCase {"LastOfThree", 3, 2, 1}, DeleteCase {"FirstOfThree", 3, 0, 0},
                                           DeleteCase {"OnlyRow", 1, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PagoraTest, ReleasingDeleteWithOrWithoutShiftDeletesTheSelectedRow)
{
    Open(3);
    view->setFocus();
    // Only key releases are sent, once plain and once with Shift. Each removes one record.
    QTest::keyRelease(view.get(), Qt::Key_Delete);
    EXPECT_EQ(log.GetCount(), 2);
    QTest::keyRelease(view.get(), Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_EQ(view->topLevelItemCount(), 1);
}

TEST_F(PagoraTest, DeleteThatCannotReachTheLogKeepsTheRowAndSaysWhy)
{
    Open(2);
    // Shortens the wait for the log's lock, so the failing delete gives up quickly.
    log.SetLockWait(50);
    const int holder = open(folder.File("kelfax.dat").c_str(), O_RDONLY);
    // An exclusive flock on a separate descriptor keeps the log locked while OnDelete runs;
    // closing the descriptor afterwards releases it.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // Collects the text of the message that the failed delete shows.
    ModalAnswerer answerer;
    view->OnDelete();
    close(holder);
    EXPECT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(ReadBytes(folder.File("kelfax.dat")), logBytes);
    ASSERT_EQ(answerer.messages.size(), 1u);
    EXPECT_NE(answerer.messages[0].find("held by another program"), std::string::npos) << answerer.messages[0];
}

// Runs `change` on the log in a child process, as `fax receive` from cron or a second program
// would, and waits for it.
template <typename Change>
void InAnotherProcess(const std::string& logPath, Change change)
{
    // The child opens its own log object on the same path, so it shares no in-memory state with
    // the test's log. It exits with code 0 only when change returned 1.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CFaxLog other;
        other.SetPath(logPath);
        // _exit skips the atexit handlers and static destructors that the child inherited from the
        // test process.
        _exit(change(other) == 1 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // A status of 0 means the child exited normally with code 0, so the change succeeded.
    ASSERT_EQ(status, 0);
}

// A fax that another download appends is selected and shown, unless the user is busy in a
// dialog; a record removed before the selected one moves the selection along with its fax.
TEST_F(PagoraTest, ListCatchesUpWithAnAppendSelectingTheNewFaxUnlessADialogIsOpen)
{
    Open(2);
    SelectRow(0);
    // The append is made by another process, so only the file on disk carries the change to the
    // list.
    InAnotherProcess(log.Path(), [this](CFaxLog& other) { return other.AppendRecord(MakeRecord(2, Fax(2))); });
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->topLevelItemCount() == 3; }, 5000));
    EXPECT_EQ(view->topLevelItem(2)->text(1), "+49 30 1002");
    EXPECT_EQ(SelectedRow(), 2);

    // Removing record 0 moves the selected new fax from row 2 to row 1, and the selection moves
    // with it.
    InAnotherProcess(log.Path(), [](CFaxLog& other) { return DeleteOne(other, 0); });
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->topLevelItemCount() == 2; }, 5000));
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(view->topLevelItem(1)->text(1), "+49 30 1002");

    // An open modal dialog stands for a user busy elsewhere: the new row still appears, but the
    // selection is left alone.
    QDialog dialog(view.get());
    dialog.setModal(true);
    dialog.show();
    InAnotherProcess(log.Path(), [this](CFaxLog& other) { return other.AppendRecord(MakeRecord(3, Fax(3))); });
    ASSERT_TRUE(QTest::qWaitFor([this] { return view->topLevelItemCount() == 3; }, 5000));
    EXPECT_EQ(SelectedRow(), 1) << "the selection stays while the user works in a dialog";
}

// The log changes behind the list's back and a command comes before the list caught up: the
// command must not act on the record that now has the row's number.
TEST_F(PagoraTest, CommandsOnARowWhoseRecordMovedTouchNoOtherFax)
{
    InstallViewer();
    Open(3);
    // Gives fax 3 a file on disk, so a delete aimed at it by mistake would show.
    WriteBytes(Fax(3), "II*");
    SelectRow(1);
    // After these two changes the log holds faxes 1, 2 and 3, while the list still shows 0, 1 and
    // 2. Row 1 of the list means fax 1, but log record 1 is now fax 2.
    InAnotherProcess(log.Path(), [this](CFaxLog& other) { return other.AppendRecord(MakeRecord(3, Fax(3))); });
    InAnotherProcess(log.Path(), [](CFaxLog& other) { return DeleteOne(other, 0); });

    // The delete finds that the row's record moved and removes nothing. The list reloads, and the
    // selection follows fax 1 to row 0.
    view->OnDelete();
    EXPECT_TRUE(std::filesystem::exists(Fax(2))) << "the fax that took row 1 in the log stays";
    EXPECT_TRUE(std::filesystem::exists(Fax(1)));
    ASSERT_EQ(log.GetCount(), 3);
    ASSERT_EQ(view->topLevelItemCount(), 3) << "the list caught up with the log";
    EXPECT_EQ(SelectedRow(), 0) << "still on the fax the user chose";

    SelectRow(1);
    // Removing the arguments file lets a later check prove that no viewer ran after this point.
    std::filesystem::remove(ArgsFile());
    // The log now holds faxes 2 and 3, so the selected row 1 (fax 2) no longer matches log record
    // 1 (fax 3).
    InAnotherProcess(log.Path(), [](CFaxLog& other) { return DeleteOne(other, 0); });
    // View declines, leaves fax 3 unread, starts no viewer and moves the selection with fax 2 to
    // row 0. The second View then opens fax 2.
    view->OnView();
    EXPECT_EQ(Stored(1).unread, 1) << "the fax that took row 1 in the log was not marked";
    EXPECT_EQ(access(ArgsFile().c_str(), F_OK), -1) << "no viewer started";
    EXPECT_EQ(SelectedRow(), 0);
    view->OnView();
    EXPECT_EQ(ViewerArguments(), std::vector<std::string> {Fax(2)});
    EXPECT_EQ(Stored(0).unread, 0);

    // The row and record now match, so fax 2 and its file go, leaving only fax 3's record.
    view->OnDelete();
    EXPECT_FALSE(std::filesystem::exists(Fax(2)));
    EXPECT_TRUE(std::filesystem::exists(Fax(3)));
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(std::string(RecordText(Stored(0).faxNumber)), "+49 30 1003");
}

TEST_F(PagoraTest, ViewOfACallWithoutPagesOrFileSaysSoAndKeepsTheUnreadMark)
{
    InstallViewer();
    Open(0);
    // The first record has zero pages and an empty path; the second names a file that does not
    // exist.
    FaxRecord noPages = MakeRecord(0, "");
    noPages.pages = 0;
    ASSERT_EQ(log.AppendRecord(noPages), 1);
    ASSERT_EQ(log.AppendRecord(MakeRecord(1, folder.File("gone.tif"))), 1);
    // ReloadLog brings the two directly appended records into the list before the checks.
    view->ReloadLog();
    ASSERT_EQ(view->topLevelItemCount(), 2);
    ModalAnswerer answerer;
    for (int row = 0; row < 2; ++row) {
        SelectRow(row);
        view->OnView();
        // Neither failure clears the mark, in the log or in the list.
        EXPECT_EQ(Stored(row).unread, 1);
        EXPECT_EQ(Unread(row), 1);
    }
    ASSERT_EQ(answerer.messages.size(), 2u);
    EXPECT_EQ(answerer.messages[0], "This call has no pages to show.");
    EXPECT_NE(answerer.messages[1].find(folder.File("gone.tif")), std::string::npos) << answerer.messages[1];
    EXPECT_EQ(access(ArgsFile().c_str(), F_OK), -1) << "no viewer started";
}

TEST_F(PagoraTest, ViewWithoutTheViewerProgramSaysSoAndKeepsTheUnreadMark)
{
    // The expected message appears only when no viewer can be found, so the test cannot run where
    // one is installed.
    if (!FindViewer().isEmpty())
        GTEST_SKIP() << "a viewer is installed beside the tests or on PATH";
    Open(1);
    ModalAnswerer answerer;
    view->OnView();
    EXPECT_EQ(Stored(0).unread, 1);
    EXPECT_EQ(Unread(0), 1);
    ASSERT_EQ(answerer.messages.size(), 1u);
    EXPECT_NE(answerer.messages[0].find("pagora"), std::string::npos) << answerer.messages[0];
}

TEST_F(PagoraTest, ReadRowsUseThePalettesTextColour)
{
    Open(2, {0, 0});
    // A dark palette with green text: read rows must draw in the palette's Text colour, not a
    // fixed one. Row 1 is measured because row 0 is selected.
    QPalette dark = view->palette();
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, QColor(0, 230, 0));
    view->setPalette(dark);
    const QImage image = view->viewport()->grab().toImage();
    const auto isText = [](const QColor& colour) { return colour.green() > 150 && colour.red() < 80; };
    EXPECT_GT(CountPixels(image, 1, isText), 20);
}

TEST_F(PagoraTest, UnreadRowsAreBoldWithAMarkedEyeSoColourIsNotNeeded)
{
    Open(2, {1, 0});
    // Clearing the selection keeps highlight colours out of row 0's pixels.
    view->clearSelection();
    const QColor base = view->palette().color(QPalette::Base);
    const auto isInk = [&base](const QColor& colour) { return colour != base; };
    // Counting starts 20 pixels into the row, so the first 20 pixels stay out of the text
    // comparison.
    const int labelLeft = view->visualRect(view->model()->index(0, 0)).left() + 20;
    const int unreadInk = CountPixels(view->viewport()->grab().toImage(), 0, isInk, labelLeft);
    // Setting UserRole to 0 on the item alone makes the row read for the second grab, without
    // touching the log.
    view->topLevelItem(0)->setData(0, Qt::UserRole, 0);
    const int readInk = CountPixels(view->viewport()->grab().toImage(), 0, isInk, labelLeft);
    // Bold must add more than a tenth: with 500 inked pixels when read, unread needs more than
    // 550.
    EXPECT_GT(unreadInk, readInk * 11 / 10) << "bold text covers more pixels";
    // The unread and read rows must carry icons whose 16-pixel images differ.
    EXPECT_NE(view->topLevelItem(0)->icon(0).pixmap(16, 16).toImage(),
              view->topLevelItem(1)->icon(0).pixmap(16, 16).toImage());
}

// Sorted by date, newest first, row 0 shows the last record: the commands must act on it.
TEST_F(PagoraTest, SortingKeepsViewAndDeleteOnTheRecordTheRowShows)
{
    InstallViewer();
    Open(3, {1, 1, 1});
    const int dateHeader = view->header()->sectionViewportPosition(0) + 10;
    // One click on the date header sorts descending, so row 0 shows record 2 and row 2 shows
    // record 0.
    QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {}, QPoint(dateHeader, 5));
    ASSERT_EQ(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(view->topLevelItem(row)->text(1).toStdString(), "+49 30 " + std::to_string(1002 - row));
    SelectRow(0);
    view->OnView();
    // Viewing row 0 opens and marks record 2, while record 0, now at the bottom row, stays unread.
    EXPECT_EQ(ViewerArguments(), std::vector<std::string>({Fax(2)}));
    EXPECT_EQ(Stored(2).unread, 0);
    EXPECT_EQ(Stored(0).unread, 1);
    EXPECT_EQ(Unread(0), 0);
    EXPECT_EQ(Unread(2), 1);
    SelectRow(1);
    // Row 1 shows record 1. After the delete, the log holds the records numbered 1000 and 1002.
    view->OnDelete();
    ASSERT_EQ(log.GetCount(), 2);
    EXPECT_EQ(std::string(RecordText(Stored(0).faxNumber)), "+49 30 1000");
    EXPECT_EQ(std::string(RecordText(Stored(1).faxNumber)), "+49 30 1002");
    EXPECT_FALSE(std::filesystem::exists(Fax(1)));
    EXPECT_TRUE(std::filesystem::exists(Fax(0)));
    // The rows after the deleted one still name their records.
    SelectRow(1);
    view->OnDelete();
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(std::string(RecordText(Stored(0).faxNumber)), "+49 30 1002");
    EXPECT_EQ(view->topLevelItem(0)->text(1), "+49 30 1002");
}

TEST_F(PagoraTest, DraggedRowIsItsFaxFileAsAUrl)
{
    Open(2);
    // mimeData returns a new object that the caller owns, hence the delete below.
    QMimeData* data = view->model()->mimeData({view->model()->index(1, 0)});
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(Fax(1)))}));
    delete data;
}

TEST_F(PagoraTest, AddedRowComesLastUnselectedAndRed)
{
    Open(1);
    // AddRecordRow appends the row as unread and leaves the selection on row 0.
    view->AddRecordRow(MakeRecord(5, "new.tif"));
    ASSERT_EQ(view->topLevelItemCount(), 2);
    EXPECT_EQ(view->topLevelItem(1)->text(1), "+49 30 1005");
    EXPECT_EQ(Unread(1), 1);
    EXPECT_EQ(SelectedRow(), 0);
}

// extraWidth is added to the text's exact advance plus the offset; shortened says whether the
// result must end in three dots.
struct FitCase {
    const char* text;
    int extraWidth;
    bool shortened;
};

TEST(FitTextToWidthTest, KeepsWhatFitsAndCutsTheRestToTheLongestHeadWithDots)
{
    const QFontMetrics metrics(QApplication::font());
    const int offset = 12;
    // An extra of 0 gives exactly the needed width, so the text stays whole. One pixel less forces
    // a cut. An empty text stays empty at any width, and a W keeps its first character even when
    // far too narrow.
    const FitCase cases[] = {
        {"", -1000, false},      {"+49 30 1234567", 0, false}, {"+49 30 1234567", -1, true},
        {"+49 30 1234567", -40, true}, {"W", -1, true},        {"WWW", -1000, true},
    };
    for (const FitCase& c : cases) {
        const QString text = c.text;
        // If the text's advance is 90 pixels, an extra of 0 gives width 102, just enough with the
        // 12-pixel offset. An extra of -1 gives 101, which forces the dots.
        const int width = metrics.horizontalAdvance(text) + offset + c.extraWidth;
        const QString fitted = CListViewEx::FitTextToWidth(metrics, text, width, offset);
        if (!c.shortened) {
            EXPECT_EQ(fitted, text);
            continue;
        }
        ASSERT_TRUE(fitted.endsWith("...")) << c.text;
        const QString head = fitted.chopped(3);
        ASSERT_FALSE(head.isEmpty()) << "the first character always remains";
        EXPECT_TRUE(text.startsWith(head));
        const int dots = metrics.horizontalAdvance("...");
        // A single-character head may overflow, since the first character always remains, so the
        // fit check applies only to longer heads.
        if (head.size() > 1) {
            EXPECT_LE(metrics.horizontalAdvance(head) + offset + dots, width) << c.text;
        }
        // The head must be the longest that fits: one more character plus the dots exceeds the
        // width. This is skipped when the head already reaches the second-to-last character.
        if (head.size() < text.size() - 1) {
            EXPECT_GT(metrics.horizontalAdvance(text.left(head.size() + 1)) + offset + dots, width)
                << "a longer head would have fitted: " << c.text;
        }
    }
}

} // namespace
