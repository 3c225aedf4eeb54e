// The window as a person who receives a few faxes a day uses it, driven by the keyboard where a
// key reaches the command: Delete and its Undo, many faxes at once, the filter, type-ahead, the
// context menu, the list's texts whole, and the port chooser offered when no modem answers.
#include "DataFolder.h"
#include "FaxDoc.h"
#include "FaxListView.h"
#include "LogFixture.h"
#include "MainFrame.h"
#include "ModalAnswerer.h"
#include "ModemEmulator.h"
#include "PortDlg.h"
#include "Settings.h"
#include "StringTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives a real main window over a log in a temporary folder, sending keys to whichever widget has
// focus, as a user would.
class EverydayUseTest : public ::testing::Test {
protected:
    EverydayUseTest() { log.SetPath(folder.File("kelfax.dat")); }
    // Clearing the settings after each test keeps one test's ports and column widths out of the
    // next.
    ~EverydayUseTest() override { OpenSettings()->clear(); }

    // Settings are cleared before the window is built, so it starts from defaults. The window must
    // be active, and the list focused, before key clicks reach the commands.
    void Open()
    {
        OpenSettings()->clear();
        frame = std::make_unique<CMainFrame>(log, document);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        list = frame->View();
        list->setFocus();
    }

    std::string Fax(int i) const { return folder.File("fax " + std::to_string(i) + ".tif"); }
    // access with F_OK checks only that the path exists.
    static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

    // The log records of the selected rows, in record order.
    std::vector<int> Selected() const
    {
        std::vector<int> records;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            records.push_back(list->RecordOfRow(index.row()));
        std::sort(records.begin(), records.end());
        return records;
    }

    // Rows hidden by the filter are skipped, so this is what the filter shows.
    std::vector<int> VisibleRecords() const
    {
        std::vector<int> records;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (!list->topLevelItem(row)->isHidden())
                records.push_back(list->RecordOfRow(row));
        }
        std::sort(records.begin(), records.end());
        return records;
    }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        // Each key goes to the current focus widget, so the same helper types into the filter box
        // or the list.
        for (int i = 0; i < times; ++i)
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), modifiers);
    }

    // Runs `inMenu` on the context menu that the menu key opens on the list.
    void WithContextMenu(const std::function<void(QMenu&)>& inMenu)
    {
        // The zero timer is queued before the key click. It fires inside the menu's own event loop
        // while the menu is open, and closing the menu afterwards lets keyClick return. `opened`
        // shows that the lambda ran at all.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // A failed ASSERT here returns only from the lambda, not from the test.
            ASSERT_NE(menu, nullptr);
            opened = true;
            inMenu(*menu);
            if (menu->isVisible())
                menu->close();
        });
        QTest::keyClick(list, Qt::Key_Menu);
        EXPECT_TRUE(opened);
    }

    TempFolder folder;
    CFaxLog log;
    CFaxDoc document {log, folder.Path() + "/"};
    std::unique_ptr<CMainFrame> frame;
    // Set by Open; null until then.
    CPagora* list = nullptr;
};

// On a fresh account there is no trash folder: Delete makes one, and Ctrl+Z takes the fax back
// from it, file and record at its place.
TEST_F(EverydayUseTest, DeleteThenCtrlZPutsFileAndRecordBackInAHomeWithoutTrash)
{
    // Removing the trash folder makes Delete create it.
    std::filesystem::remove_all(HomeTrash());
    // The log's bytes before the delete, to prove that Undo restores them exactly.
    const std::string before = WriteLog(folder, 3);
    Open();
    // One Down moves from row 0 to row 1, so record 1 and its file "fax 1.tif" are deleted and the
    // count drops from 3 to 2.
    Press(Qt::Key_Down);
    Press(Qt::Key_Delete);
    EXPECT_EQ(log.GetCount(), 2);
    EXPECT_FALSE(Exists(Fax(1)));
    EXPECT_EQ(ReadBytes(HomeTrash() + "/files/fax 1.tif"), "II*");
    EXPECT_EQ(frame->StatusNote(), "1 fax deleted.");
    EXPECT_TRUE(frame->UndoButton()->isVisible());

    Press(Qt::Key_Z, Qt::ControlModifier);
    // Identical bytes mean the record went back to its old place, not to the end.
    EXPECT_EQ(ReadBytes(log.Path()), before);
    EXPECT_EQ(ReadBytes(Fax(1)), "II*");
    EXPECT_EQ(Selected(), std::vector<int>({1}));
    EXPECT_EQ(frame->StatusNote(), "1 fax put back.");
    EXPECT_FALSE(frame->UndoButton()->isVisible());
    EXPECT_FALSE(frame->UndoAction()->isEnabled());
}

TEST_F(EverydayUseTest, FiftyFaxesAreDeletedInOneStepAndPutBackInOne)
{
    const std::string before = WriteLog(folder, 60);
    Open();
    // Five Downs reach record 5, and 49 Shift+Downs extend the selection to records 5..54, which
    // is 50 faxes. That leaves 60-50 = 10 records, with faxes 4 and 55 kept and 5 and 54 gone.
    Press(Qt::Key_Down, Qt::NoModifier, 5);
    Press(Qt::Key_Down, Qt::ShiftModifier, 49);
    ASSERT_EQ(Selected().size(), 50u);
    Press(Qt::Key_Delete);
    EXPECT_EQ(log.GetCount(), 10);
    EXPECT_EQ(list->topLevelItemCount(), 10);
    for (int i : {4, 5, 54, 55})
        EXPECT_EQ(Exists(Fax(i)), i < 5 || i > 54) << i;
    EXPECT_EQ(frame->StatusNote(), "50 faxes deleted.");

    // The Undo button does the same as Ctrl+Z and puts all 50 back in one step, selected again
    // from record 5.
    QTest::mouseClick(frame->UndoButton(), Qt::LeftButton);
    EXPECT_EQ(ReadBytes(log.Path()), before);
    EXPECT_EQ(list->topLevelItemCount(), 60);
    EXPECT_EQ(Selected().size(), 50u);
    EXPECT_EQ(Selected().front(), 5);
    EXPECT_EQ(frame->StatusNote(), "50 faxes put back.");
}

// A file that left the trash cannot come back: Undo says so and changes nothing.
TEST_F(EverydayUseTest, UndoRefusesClearlyWhenTheTrashedFileIsGone)
{
    WriteLog(folder, 2);
    Open();
    // With no key pressed first, Delete acts on row 0, so fax 0 goes to the trash.
    Press(Qt::Key_Delete);
    // Taking the file out of the trash leaves Undo nothing to restore.
    std::filesystem::remove(HomeTrash() + "/files/fax 0.tif");
    ModalAnswerer answerer;
    Press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(answerer.messages.size(), 1u);
    EXPECT_EQ(answerer.messages[0], "The deleted faxes cannot be put back: the fax file " + Fax(0)
                                        + " cannot go back, it is no longer in the trash.");
    // The refused Undo leaves the one remaining record and disables itself.
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_FALSE(frame->UndoAction()->isEnabled());
}

// Ctrl+F, typing, Escape: the filter looks at number, status and date (also as YYYY-MM-DD), and
// the commands act only on what it shows.
TEST_F(EverydayUseTest, FilterShowsTheMatchingFaxesAndCommandsActOnNothingElse)
{
    WriteLog(folder, 3); // +49 30 1000 OK 01/05/1999, +49 30 1001 Error 50 02/06, +49 30 1002 Error 100 03/07
    Open();
    Press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), frame->FilterBox());
    struct FilterCase {
        const char* text;
        std::vector<int> shown;
    };
    // "error" matches "Error 50" and "Error 100" regardless of case. "1999-03-07" finds record 2's
    // 03/07/1999 date. An empty filter shows all three.
    const FilterCase cases[] = {
        {"1001", {1}}, {"error", {1, 2}}, {"1999-03-07", {2}}, {"01/05", {0}}, {"nothing", {}}, {"", {0, 1, 2}},
    };
    for (const FilterCase& c : cases) {
        frame->FilterBox()->clear();
        QTest::keyClicks(frame->FilterBox(), c.text);
        EXPECT_EQ(VisibleRecords(), c.shown) << c.text;
    }
    // The last case left the box empty, so "Error" shows records 1 and 2. Ctrl+A and Delete then
    // remove only those two, and fax 0 stays.
    QTest::keyClicks(frame->FilterBox(), "Error");
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), list);
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_Delete);
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_TRUE(Exists(Fax(0)));

    Press(Qt::Key_F, Qt::ControlModifier);
    // Escape in the filter box empties it and returns focus to the list, which shows the one
    // remaining record.
    Press(Qt::Key_Escape);
    EXPECT_EQ(frame->FilterBox()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(VisibleRecords(), std::vector<int>({0}));
}

TEST_F(EverydayUseTest, TypingGoesToTheFirstFaxWhoseSortedColumnStartsWithIt)
{
    WriteLog(folder, 3);
    Open();
    // While the list is unsorted, typing searches the fax number column.
    QTest::keyClicks(list, "+49 30 1002");
    EXPECT_EQ(Selected(), std::vector<int>({2})) << "the fax number while the list is not sorted";
    const int statusHeader = list->header()->sectionViewportPosition(COLUMN_STATUS) + 10;
    // A click on the status header sorts by status, so later typing searches statuses.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {}, QPoint(statusHeader, 5));
    // Waiting longer than the keyboard input interval makes the next typing start a new search
    // instead of extending the last one.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    // "error 5" matches "Error 50" on record 1, not "Error 100"; then "o" matches "OK" on record
    // 0.
    QTest::keyClicks(list, "error 5");
    EXPECT_EQ(Selected(), std::vector<int>({1}));
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(list, "o");
    EXPECT_EQ(Selected(), std::vector<int>({0}));
}

// The menu key opens the row commands; their mnemonics carry them out.
TEST_F(EverydayUseTest, ContextMenuMarksUnreadAndReadAndSavesACopy)
{
    // Record 0 starts read and record 1 unread.
    WriteLog(folder, 2, {0, 1});
    Open();
    WithContextMenu([](QMenu& menu) {
        QStringList texts;
        for (QAction* action : menu.actions())
            if (!action->isSeparator())
                texts << action->text().section('\t', 0, 0);
        EXPECT_EQ(texts, QStringList({"&View", "&Print", "Save a &Copy As...", "Mark as &Unread", "Mark as R&ead", "&Delete"}));
        // U is the mnemonic of "Mark as &Unread", which acts on the current row, record 0.
        QTest::keyClick(&menu, Qt::Key_U);
    });
    FaxRecord record {};
    ASSERT_EQ(log.ReadRecord(0, &record), 1);
    EXPECT_EQ(record.unread, 1);
    // The row keeps the unread flag in its UserRole data, matching the log.
    EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), 1);
    WithContextMenu([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_E); });
    ASSERT_EQ(log.ReadRecord(0, &record), 1);
    EXPECT_EQ(record.unread, 0);

    const std::string copy = folder.File("copy.tif");
    // The answerer checks the suggested file name, built from the fax's date, time and number,
    // then types the copy's path and accepts.
    ModalAnswerer answerer([&copy](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        EXPECT_TRUE(files->selectedFiles().value(0).endsWith("Fax 1999-01-05 07-04 +49 30 1000.tif"))
            << files->selectedFiles().value(0).toStdString();
        files->findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(copy));
        QMetaObject::invokeMethod(files, "accept");
    });
    WithContextMenu([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_C); });
    EXPECT_EQ(ReadBytes(copy), "II*");
    EXPECT_EQ(frame->StatusNote().toStdString(), "A copy of the fax was saved as " + copy + ".");
}

// Several faxes selected: View opens each in the viewer.
TEST_F(EverydayUseTest, ViewOfSeveralFaxesOpensEach)
{
    // A script named pagora in a folder put first on PATH stands in for the viewer. FindViewer
    // finds it unless a pagora sits next to the application. It appends its first argument, the
    // fax path, as one line.
    std::filesystem::create_directory(folder.File("bin"));
    const std::string script = folder.File("bin/pagora");
    const std::string opened = folder.File("opened");
    WriteBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    chmod(script.c_str(), 0755);
    qputenv("PATH", QByteArray::fromStdString(folder.File("bin") + ":") + qgetenv("PATH"));
    WriteLog(folder, 3);
    Open();
    Press(Qt::Key_Down);
    // Down then Shift+Down selects records 1 and 2, and Return views both.
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Return);
    // The viewers run detached, so the test waits until the file holds two lines.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const std::string lines = ReadBytes(opened);
        return std::count(lines.begin(), lines.end(), '\n') == 2;
    }, 5000));
    const std::string lines = ReadBytes(opened);
    EXPECT_NE(lines.find(Fax(1) + "\n"), std::string::npos);
    EXPECT_NE(lines.find(Fax(2) + "\n"), std::string::npos);
    // Viewing a fax marks its record read.
    for (int n : {1, 2}) {
        FaxRecord record {};
        ASSERT_EQ(log.ReadRecord(n, &record), 1);
        EXPECT_EQ(record.unread, 0);
    }
}

// Three faxes received into the window at its first size: every text whole, in bold, without a
// scroll bar; a status tells what it means in its tooltip and in the status bar; a column the
// user narrowed stays narrow and shows its cut texts whole in tooltips.
TEST_F(EverydayUseTest, ReceivedFaxesReadWholeAndStatusesAreExplained)
{
    // This test builds its own data folder, log and document instead of the fixture's, so the
    // downloaded files land there.
    const DataFolder dataFolder = PrepareDataFolderIn(folder.Path(), folder.File("fallback"));
    ASSERT_EQ(dataFolder.failure, "");
    CFaxLog dataLog;
    dataLog.SetPath(dataFolder.path + kFaxLogName);
    CFaxDoc dataDocument(dataLog, dataFolder.path);
    ModemEmulator modem({{"Halvane Office Fax 1", 95, 0, {}}, {"+44 20 7946 0000 123", 40, 50, {}}, {"+1 555 0100", 30, 0, {}}});
    ASSERT_TRUE(modem.Start());
    OpenSettings()->clear();
    const auto settings = OpenSettings();
    settings->setValue("Ports/COM1", QString::fromStdString(modem.DevicePath()));
    // Ports 2 to 4 name a path that does not exist, so only COM1, the emulator, can answer.
    for (int port = 2; port <= 4; ++port)
        settings->setValue(QString("Ports/COM%1").arg(port), QString::fromStdString(folder.File("no-such-port")));
    settings->sync();
    CMainFrame window(dataLog, dataDocument);
    window.show();
    {
        // The answerer stays in scope for the whole download, so any dialog it raises is answered.
        ModalAnswerer answerer;
        window.Action(ID_RECEIVE)->trigger();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.View()->Receiving(); }, 30000));
    }
    CPagora* received = window.View();
    ASSERT_EQ(received->topLevelItemCount(), 3);
    EXPECT_FALSE(received->horizontalScrollBar()->isVisible());
    QHeaderView* header = received->header();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            const QString text = received->topLevelItem(row)->text(column);
            // The last column gets the rest of the viewport from its left edge; every other column
            // has its section size.
            const int room = column == COLUMN_COUNT - 1 ? received->viewport()->width() - header->sectionPosition(column)
                                                        : header->sectionSize(column);
            EXPECT_GE(room, received->ColumnWidthFor(column, text)) << text.toStdString();
        }
    }

    // Home then Down selects row 1, whose status is "Error 50", and the status bar explains it.
    QTest::keyClick(received, Qt::Key_Home);
    QTest::keyClick(received, Qt::Key_Down);
    EXPECT_EQ(window.StatusNote(),
              "Error 50: The call failed after a page was sent, while it was being confirmed.");
    const auto tooltipAt = [received](int row, int column) {
        // Hiding the previous tooltip and waiting for it to go keeps a stale tooltip from passing
        // the check.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
        const QRect cell = received->visualRect(received->model()->index(row, column));
        // A ToolTip help event at the cell's centre asks the view for that cell's tooltip as a
        // hovering mouse would.
        QHelpEvent help(QEvent::ToolTip, cell.center(), received->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(received->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tooltipAt(1, COLUMN_STATUS), window.StatusNote());
    EXPECT_EQ(tooltipAt(1, COLUMN_FAX_NUMBER), "") << "a text that is whole has no tooltip";

    // At 60 pixels the number is cut, so it gains a tooltip, and reloading the log must not refit
    // the narrowed width.
    header->resizeSection(COLUMN_FAX_NUMBER, 60);
    received->ReloadLog();
    EXPECT_EQ(header->sectionSize(COLUMN_FAX_NUMBER), 60) << "a width set by hand stays";
    EXPECT_EQ(tooltipAt(1, COLUMN_FAX_NUMBER), "+44 20 7946 0000 123");
    // Emitting the signal stands in for a double click on the divider, which refits the column to
    // its widest text.
    emit header->sectionHandleDoubleClicked(COLUMN_FAX_NUMBER);
    received->ReloadLog();
    EXPECT_GE(header->sectionSize(COLUMN_FAX_NUMBER), received->ColumnWidthFor(COLUMN_FAX_NUMBER, "+44 20 7946 0000 123"))
        << "a double click on the divider fits the column again, in bold";
}

// Receive without a modem: the message offers the port chooser, which opens on request.
TEST_F(EverydayUseTest, ReceiveWithoutModemOffersThePortChooser)
{
    Open();
    const auto settings = OpenSettings();
    // All four ports name a missing path, so no modem answers the receive.
    for (int port = 1; port <= 4; ++port)
        settings->setValue(QString("Ports/COM%1").arg(port), QString::fromStdString(folder.File("no-such-port")));
    settings->sync();
    std::string message;
    bool chooserOpened = false;
    QTimer answer;
    // Polling every 10 ms answers whichever modal comes up: the message box gets its text recorded
    // and its "Choose &Port..." button clicked, and the port chooser that then opens is rejected.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text().toStdString();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Choose &Port...")
                    button->click();
        } else if (auto* chooser = qobject_cast<CPortDlg*>(modal)) {
            chooserOpened = true;
            chooser->reject();
        }
    });
    answer.start(10);
    Press(Qt::Key_R, Qt::ControlModifier);
    // Receive ends only after both modals have been answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->Receiving(); }, 10000));
    EXPECT_TRUE(message.starts_with("Cannot detect modem")) << message;
    EXPECT_TRUE(chooserOpened);
}

} // namespace
