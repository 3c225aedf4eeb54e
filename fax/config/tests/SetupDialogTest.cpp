// The setup dialogs as real widgets (offscreen) against modem emulators: detection and
// read-back when dialog 101 opens, the live pager string, the checks with message and focus,
// and what reaches the modem when the dialogs are accepted or cancelled.
#include "DetectDlg.h"
#include "DialogBuilder.h"
#include "DialogFields.h"
#include "FaxForwardDlg.h"
#include "ModalAnswerer.h"
#include "ModemBench.h"
#include "PagerDlg.h"
#include "Pause.h"
#include "SerialDevices.h"
#include "SetupDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Builds options whose emulated modem holds these three strings in its stored slots 1, 2 and 3.
// The tests use slot 1 for fax forwarding, slot 2 for the pager dial string and slot 3 for the
// answering parameters.
ModemOptions Storing(const std::string& slot1, const std::string& slot2, const std::string& slot3)
{
    ModemOptions options;
    options.storedStrings = {slot1, slot2, slot3};
    return options;
}

// Reads any item through QLabel. The tests use it for the status line, the setup string and its
// length counter.
std::string ItemText(const QWidget& dialog, int id)
{
    return DialogItem<QLabel>(dialog, id)->text().toStdString();
}

// Gives the colour of the length counter's text, which the tests compare with pure black (0,0,0)
// and pure red (255,0,0).
QColor LengthColour(const QWidget& dialog)
{
    return DialogItem<QLabel>(dialog, IDC_SETUP_STRING_LENGTH)->palette().color(QPalette::WindowText);
}

// Clears the field and then types key by key, as a user would, so the dialog's handlers for typed
// text run at every character. Where only the final value matters, the tests use setText instead.
void TypeInto(QWidget& dialog, int id, const QString& text)
{
    auto* edit = DialogItem<QLineEdit>(dialog, id);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Goes through QAbstractButton so that one helper clicks both push buttons and check boxes. The
// click's handlers run before it returns.
void Click(QWidget& dialog, int id)
{
    DialogItem<QAbstractButton>(dialog, id)->click();
}

// Records what the user sees during the modem's pauses: the texts of dialog 103 and whether
// the wait cursor is up.
struct PauseWatcher {
    // The hook runs at every modem pause while the watcher lives. The cursor check is combined
    // with &=, so a single pause without the wait cursor leaves the flag false for good.
    PauseWatcher()
    {
        SetPauseHook([this] {
            ++pauses;
            waitCursorEachTime &= QGuiApplication::overrideCursor() != nullptr
                && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            // Looks through every top-level window for a visible detect dialog. A status text
            // equal to the last one recorded is skipped, so a port whose probing pauses many times
            // still adds one entry: three ports tried give three texts.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* detectDlg = qobject_cast<CDetectDlg*>(window); detectDlg && detectDlg->isVisible()) {
                    const std::string text = ItemText(*detectDlg, IDC_DETECT_STATUS);
                    if (detectTexts.empty() || detectTexts.back() != text)
                        detectTexts.push_back(text);
                }
        });
    }
    // Clears the hook so that no pause after the watcher ends calls into a destroyed object.
    ~PauseWatcher() { SetPauseHook({}); }

    std::vector<std::string> detectTexts;
    // Starts true, so a run with no pauses at all also reads true. Tests that need pauses check
    // `pauses` as well.
    bool waitCursorEachTime = true;
    int pauses = 0;
};

// Dialog 101 opened over `bench` as the Setup command opens it, but shown without its own
// event loop so that the test can drive it.
class SetupDialogTest : public testing::Test {
protected:
    // The bench is built first so that its emulated modems exist when Initialise runs detection
    // and the read-back. show() rather than exec() leaves control with the test.
    void Open(const std::array<std::unique_ptr<ModemOptions>, 4>& ports)
    {
        bench = std::make_unique<ModemBench>(ports);
        dialog = std::make_unique<CSetupDlg>(settings, nullptr);
        ASSERT_TRUE(dialog->Initialise());
        dialog->show();
    }

    ModemSettings settings;
    // Every modal dialog raised while the fixture lives passes through the answerer. The lambda
    // reads subDialogHandler only when a modal appears, so a test can set or replace the handler
    // between clicks.
    ModalAnswerer answerer {[this](QDialog& modal) {
        if (subDialogHandler)
            subDialogHandler(modal);
    }};
    std::function<void(QDialog&)> subDialogHandler;
    // Declared before `dialog`, so it is destroyed after it: members are destroyed in reverse
    // order of declaration.
    std::unique_ptr<ModemBench> bench;
    std::unique_ptr<CSetupDlg> dialog;
};

} // namespace

TEST_F(SetupDialogTest, DetectionShowsEachTriedPortUnderTheWaitCursorAndFillsTheFields)
{
    PauseWatcher watcher;
    // The modem sits on port 3 only, so ports 1 and 2 are probed first and fail. That gives
    // exactly one status text per port tried, three in all.
    Open(ModemOn(3, Storing("5551234,1,5559876", "555,,,,,,#42#,", "123,1,1,4,3,1,0,12,#,#,")));
    ASSERT_EQ(watcher.detectTexts.size(), 3u);
    for (int port = 1; port <= 3; ++port)
        EXPECT_EQ(watcher.detectTexts[port - 1],
                  "Detecting modem on COM" + std::to_string(port) + "... (" + ComPortDevice(port) + ")");
    EXPECT_TRUE(watcher.waitCursorEachTime);
    // Detection must pop its override cursor once it ends, whatever port it stopped on.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the cursor is restored";
    EXPECT_EQ(DialogItem<QLabel>(*dialog, IDC_PORT)->toolTip().toStdString(), "Port: COM3 (" + ComPortDevice(3) + ")");
    // Rings 4, password 123 and start-after 3 all come from slot 3, "123,1,1,4,3,...". The
    // password is its first field.
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_RINGS)->text(), "4");
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_PASSWORD)->text(), "123");
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_START_AFTER)->text(), "3");
    // The pager number is the text before the first comma of slot 2. The display is the text
    // between the two '#'.
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_PAGER_NUMBER)->text(), "555");
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_PAGER_DISPLAY)->text(), "42");
    EXPECT_TRUE(IsChecked(*dialog, IDC_TOLL_SAVER));
    EXPECT_TRUE(IsChecked(*dialog, IDC_REMOTE_RETRIEVAL));
    EXPECT_TRUE(IsChecked(*dialog, IDC_VOICE_NOTIFY));
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING), "555,,,,,,#42#,");
    // Worked length: "555" (3) + ",,,,,," (6) + "#42#" (4) + "," (1) = 14.
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING_LENGTH), "Length: 14/31");
}

TEST_F(SetupDialogTest, NoModemClosesAtOnceWithCannotDetectModem)
{
    // No modem on any port. The dialog is made directly rather than through Open, because
    // Initialise is expected to fail.
    bench = std::make_unique<ModemBench>(std::array<std::unique_ptr<ModemOptions>, 4>{});
    CSetupDlg setupDlg(settings, nullptr);
    EXPECT_FALSE(setupDlg.Initialise());
    ASSERT_EQ(answerer.messages.size(), 1u);
    // rfind(prefix, 0) == 0 is a starts-with test: the text after "): " is left free.
    EXPECT_EQ(answerer.messages[0].rfind("Cannot detect modem\nCOM1 (" + ComPortDevice(1) + "): ", 0), 0u)
        << answerer.messages[0];
}

TEST_F(SetupDialogTest, ListingWithoutSlot3IsToldBeforeAnythingCanBeStored)
{
    ModemOptions options = Storing("5551234,1,5559876", "555,,,,,,#42#,", "123,1,1,4,3,1,0,12,#,#,");
    // The emulated listing leaves out slot 3, so the read-back cannot be complete.
    options.unlistedSlot = 3;
    Open(ModemOn(1, options));
    ASSERT_EQ(answerer.messages.size(), 1u);
    EXPECT_NE(answerer.messages[0].find("could not be read completely"), std::string::npos) << answerer.messages[0];
    // Opening the dialog alone must store nothing, even after the notice.
    EXPECT_TRUE(StoreCommands(*bench->Modem(1)).empty());
}

// With slot 3 unread, OK would put defaults over the owner's parameters: it asks first, naming
// what it replaces, with Cancel as the default; Cancel keeps the dialog open and stores nothing.
TEST_F(SetupDialogTest, OkAfterAnIncompleteListingAsksBeforeReplacingWhatWasNotRead)
{
    ModemOptions options = Storing("5551234,1,5559876", "555,,,,,,#42#,", "123,1,1,4,3,1,0,12,#,#,");
    options.unlistedSlot = 3;
    Open(ModemOn(1, options));
    // Drops the incomplete-listing notice that Open produced, so that index 0 is the question
    // asked at OK.
    answerer.messages.clear();
    answerer.defaultButtons.clear();
    Click(*dialog, IDOK);
    ASSERT_EQ(answerer.messages.size(), 1u);
    const std::string question = answerer.messages[0];
    EXPECT_NE(question.find("- answering, remote retrieval and pager settings\n"), std::string::npos) << question;
    EXPECT_EQ(question.find("fax forwarding"), std::string::npos) << "slot 1 was read: " << question;
    // Cancel is the question's default, and with `confirm` still unset the answerer does not
    // confirm. The dialog therefore stays open and nothing is sent.
    EXPECT_EQ(answerer.defaultButtons[0], "Cancel");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(StoreCommands(*bench->Modem(1)).empty());

    // With confirmation the messages are, in order, the first question, the same question again
    // and the completion notice.
    answerer.confirm = true;
    Click(*dialog, IDOK);
    ASSERT_EQ(answerer.messages.size(), 3u);
    EXPECT_EQ(answerer.messages[2], "Modem setup completes.");
    // Slot 1 was read and goes back unchanged. Slot 3 gets the dialog defaults: password 583,
    // rings 2, start-after 1 and delay 12.
    EXPECT_EQ(bench->Modem(1)->StoredString(1), "5551234,1,5559876");
    EXPECT_EQ(bench->Modem(1)->StoredString(3), "583,0,0,2,1,0,0,12,#,#,");
}

// A listing that never ends names everything it may have missed.
TEST_F(SetupDialogTest, ListingWithoutItsFinalOkAsksAboutAllThreeStrings)
{
    ModemOptions options = Storing("5551234,1,5559876", "555,,,,,,#42#,", "123,1,1,4,3,1,0,12,#,#,");
    options.holdAfter = "12,#,#,\r\n"; // the listing stops for longer than the read-back waits
    options.holdMs = 2000;
    Open(ModemOn(1, options));
    answerer.messages.clear();
    // Clears the notice from opening, so the only message left is the question OK asks.
    Click(*dialog, IDOK);
    ASSERT_EQ(answerer.messages.size(), 1u);
    // The listing's end never arrived, so no slot is known to be complete and the question names
    // all three.
    for (const char* named : {"- fax forwarding", "- pager dial string", "- answering, remote retrieval"})
        EXPECT_NE(answerer.messages[0].find(named), std::string::npos) << named;
    EXPECT_TRUE(StoreCommands(*bench->Modem(1)).empty());
}

TEST_F(SetupDialogTest, EmptyModemGetsTheDialogDefaults)
{
    // 99 is not a value the dialog keeps: an empty modem resets the delay to 12 but leaves the
    // toll saver as set.
    settings.pagerDelay = 99;
    settings.tollSaver = 1;
    Open(ModemOn(1));
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_RINGS)->text(), "2");
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_PASSWORD)->text(), "583");
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_START_AFTER)->text(), "1");
    EXPECT_EQ(settings.pagerDelay, 12);
    EXPECT_TRUE(IsChecked(*dialog, IDC_TOLL_SAVER)) << "toll saver is not reset";
    EXPECT_FALSE(IsChecked(*dialog, IDC_VOICE_NOTIFY));
    // Voice notify is off, so the pager fields are greyed.
    EXPECT_FALSE(DialogItem<QLineEdit>(*dialog, IDC_PAGER_NUMBER)->isEnabled());
}

TEST_F(SetupDialogTest, LengthTurnsRedAt32AndBackToBlackAt31AtEveryKeystroke)
{
    Open(ModemOn(1));
    // Turning voice notify on enables the pager fields, so that typing into them counts.
    Click(*dialog, IDC_VOICE_NOTIFY);
    TypeInto(*dialog, IDC_PAGER_NUMBER, "123456789012345");
    TypeInto(*dialog, IDC_PAGER_DISPLAY, "1234567");
    // Worked length: 15 digits + 6 pause commas = 21, + "#1234567#" (9) = 30, + the final comma =
    // 31, the limit exactly.
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING), "123456789012345,,,,,,#1234567#,");
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING_LENGTH), "Length: 31/31");
    EXPECT_EQ(LengthColour(*dialog), QColor(0, 0, 0));
    // One more display digit makes 32, one over the limit, and the counter turns red at that
    // keystroke.
    QTest::keyClicks(DialogItem<QLineEdit>(*dialog, IDC_PAGER_DISPLAY), "8");
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING_LENGTH), "Length: 32/31");
    EXPECT_EQ(LengthColour(*dialog), QColor(255, 0, 0));
    Click(*dialog, IDOK);
    // Only the length message appears: the over-long string fails before anything is sent.
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"The length of setup string is over 31."}));
    EXPECT_EQ(dialog->focusWidget(), DialogItem<QWidget>(*dialog, IDC_PAGER_DISPLAY));
    // The offending text is selected; End keeps it and Backspace takes its last character.
    QTest::keyClick(DialogItem<QLineEdit>(*dialog, IDC_PAGER_DISPLAY), Qt::Key_End);
    QTest::keyClick(DialogItem<QLineEdit>(*dialog, IDC_PAGER_DISPLAY), Qt::Key_Backspace);
    // Backspace alone brings the counter back to 31 and black, so it is recomputed on deleting as
    // well as typing.
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING_LENGTH), "Length: 31/31");
    EXPECT_EQ(LengthColour(*dialog), QColor(0, 0, 0));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(StoreCommands(*bench->Modem(1)).empty());
}

TEST_F(SetupDialogTest, FailingCheckShowsItsMessageFocusesItsFieldAndSendsNothing)
{
    Open(ModemOn(1));
    auto* password = DialogItem<QLineEdit>(*dialog, IDC_PASSWORD);
    // The password is masked from the start.
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // Two digits, one short of the required three.
    password->setText("12");
    Click(*dialog, IDOK);
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"Password must be 3 numeric digits."}));
    EXPECT_EQ(dialog->focusWidget(), password);
    EXPECT_EQ(password->selectedText(), "12") << "typing replaces the offending text";
    // The eye in the field shows the password and masks it again.
    ASSERT_EQ(password->actions().size(), 1);
    password->actions().first()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    password->actions().first()->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(StoreCommands(*bench->Modem(1)).empty());
}

TEST_F(SetupDialogTest, EveryFieldIsReadFromItsOwnControlForItsCheck)
{
    Open(ModemOn(1));
    // Turns voice notify on so that the pager fields are enabled along with the others.
    Click(*dialog, IDC_VOICE_NOTIFY);
    // Known-good text for every checked field. Each round starts from these.
    const std::map<int, QString> valid = {{IDC_RINGS, "2"},           {IDC_PASSWORD, "583"},
                                          {IDC_START_AFTER, "1"},     {IDC_PAGER_NUMBER, "555"},
                                          {IDC_PAGER_DISPLAY, "42"}};
    // Each case breaks exactly one field. "4/2" in the display field reports the pager-number
    // message.
    for (const auto& [field, text, message] :
         {std::tuple{IDC_RINGS, "0", "Specify number of rings before answering [1-9]."},
          {IDC_PASSWORD, "5x3", "Password must be 3 numeric digits."},
          {IDC_START_AFTER, "0", "Specify number of messages to start delivering [1-9]."},
          {IDC_PAGER_NUMBER, "555/", "Pager number contains illegal characters."},
          {IDC_PAGER_DISPLAY, "4/2", "Pager number contains illegal characters."}}) {
        for (const auto& [id, validText] : valid)
            DialogItem<QLineEdit>(*dialog, id)->setText(id == field ? text : validText);
        answerer.messages.clear();
        Click(*dialog, IDOK);
        EXPECT_EQ(answerer.messages, (std::vector<std::string>{message})) << field;
        // Focus must land on the field that failed, not on the first field checked.
        EXPECT_EQ(dialog->focusWidget(), DialogItem<QWidget>(*dialog, field)) << field;
    }
    // No round reaches the modem.
    EXPECT_TRUE(StoreCommands(*bench->Modem(1)).empty());
}

TEST_F(SetupDialogTest, GreyedPagerFieldsAreStillCheckedOnOk)
{
    Open(ModemOn(1));
    // Checked first and then unchecked by a real click, so the handler that greys the pager fields
    // runs.
    SetChecked(*dialog, IDC_VOICE_NOTIFY, true);
    TypeInto(*dialog, IDC_PAGER_NUMBER, "555?");
    Click(*dialog, IDC_VOICE_NOTIFY);
    // Turning voice notify off greys all seven controls.
    for (int id : {IDC_PAGER_NUMBER_LABEL, IDC_PAGER_NUMBER, IDC_PAGER_DISPLAY_LABEL, IDC_PAGER_DISPLAY,
                   IDC_START_AFTER_LABEL, IDC_START_AFTER, IDC_MESSAGES_LABEL})
        EXPECT_FALSE(DialogItem<QWidget>(*dialog, id)->isEnabled()) << id;
    // The '?' typed earlier still fails on OK, although its field is greyed.
    Click(*dialog, IDOK);
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"Pager number contains illegal characters."}));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SetupDialogTest, LowerCasePagerNumberIsSentAsTypedUnderTheWaitCursor)
{
    Open(ModemOn(1));
    Click(*dialog, IDC_VOICE_NOTIFY);
    // A lower-case 'p' is sent to the modem as typed, while the settings keep the number in upper
    // case.
    TypeInto(*dialog, IDC_PAGER_NUMBER, "9p555");
    TypeInto(*dialog, IDC_PAGER_DISPLAY, "42");
    // Made after Open, so only the pauses of sending are counted.
    PauseWatcher watcher;
    Click(*dialog, IDOK);
    EXPECT_GT(watcher.pauses, 0);
    EXPECT_TRUE(watcher.waitCursorEachTime);
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"Modem setup completes."}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(bench->Modem(1)->StoredString(2), "9p555,,,,,,#42#,");
    // The third field is 1 here, with voice notify turned on. After the incomplete listing it was
    // 0.
    EXPECT_EQ(bench->Modem(1)->StoredString(3), "583,0,1,2,1,0,0,12,#,#,");
    EXPECT_EQ(settings.pagerNumber, "9P555");
}

TEST_F(SetupDialogTest, RefusedSlotTellsSetupFailsAndCloses)
{
    // The emulated modem refuses slot 2's store command.
    Open(ModemOn(1, ModemOptions{.refusedSlot = 2}));
    Click(*dialog, IDOK);
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"Setup fails. Check the modem."}));
    // A failed store still closes the dialog as accepted, after its message.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Two store commands reach the modem, the refused one among them.
    EXPECT_EQ(StoreCommands(*bench->Modem(1)).size(), 2u);
}

TEST_F(SetupDialogTest, ModemGoneWhenSendingKeepsTheDialogOpen)
{
    Open(ModemOn(1));
    // Stops the emulator after detection, so the port is gone only when OK sends.
    bench->Modem(1)->Stop();
    Click(*dialog, IDOK);
    // Here, unlike a refused slot, the dialog stays open for another try.
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"Modem may be in use by other applications."}));
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SetupDialogTest, CancelAfterAcceptingForwardingSendsNothingAndTheModemsValuesComeBack)
{
    // Slot 1 holds a local number with forwarding off and no target.
    Open(ModemOn(1, Storing("5551234,0,", "", "")));
    subDialogHandler = [](QDialog& modal) {
        ASSERT_NE(qobject_cast<CFaxForwardDlg*>(&modal), nullptr);
        // The target field stays greyed until forwarding is enabled.
        EXPECT_FALSE(DialogItem<QWidget>(modal, IDC_TARGET_FAX_NUMBER)->isEnabled());
        Click(modal, IDC_ENABLE_FORWARDING);
        EXPECT_TRUE(DialogItem<QWidget>(modal, IDC_TARGET_FAX_NUMBER)->isEnabled());
        DialogItem<QLineEdit>(modal, IDC_LOCAL_FAX_NUMBER)->setText("111");
        DialogItem<QLineEdit>(modal, IDC_TARGET_FAX_NUMBER)->setText("222");
        Click(modal, IDOK);
    };
    Click(*dialog, IDC_FAX_FORWARDING);
    // Accepting the forwarding dialog writes the settings at once, before the setup dialog's OK.
    EXPECT_EQ(settings.localFaxNumber, "111");
    EXPECT_EQ(settings.faxForwarding, 1);
    Click(*dialog, IDCANCEL);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancelling the setup dialog sends nothing to the modem.
    EXPECT_TRUE(StoreCommands(*bench->Modem(1)).empty());

    // The read-back of a new dialog overwrites those settings with what the modem's slot 1 still
    // holds.
    CSetupDlg reopened(settings, nullptr);
    ASSERT_TRUE(reopened.Initialise());
    EXPECT_EQ(settings.localFaxNumber, "5551234");
    EXPECT_EQ(settings.faxForwarding, 0);
}

TEST_F(SetupDialogTest, AcceptedPagerDialogChangesThePauseCommasAtOnceCancelledChangesNothing)
{
    Open(ModemOn(1));
    Click(*dialog, IDC_VOICE_NOTIFY);
    TypeInto(*dialog, IDC_PAGER_NUMBER, "555");
    subDialogHandler = [](QDialog& modal) {
        DialogItem<QLineEdit>(modal, IDC_PAGER_DELAY)->setText("2");
        Click(modal, IDOK);
    };
    Click(*dialog, IDC_ADVANCED);
    // "555,##,": delay 2 gives one pause comma where 12 gave six, and the empty display leaves
    // only the prefix and suffix "##".
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING), "555,##,");
    subDialogHandler = [](QDialog& modal) {
        DialogItem<QLineEdit>(modal, IDC_PAGER_DELAY)->setText("20");
        DialogItem<QLineEdit>(modal, IDC_PAGER_PREFIX)->setText("*");
        // The changed delay and prefix are cancelled and must not reach the preview or the
        // settings.
        Click(modal, IDCANCEL);
    };
    Click(*dialog, IDC_ADVANCED);
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING), "555,##,");
    EXPECT_EQ(settings.pagerDelay, 2);
}

TEST(PagerDialog, PreviewPutsPlaceholderForEmptyDisplayAndFollowsTyping)
{
    ModemSettings settings;
    settings.pagerPrefix = "#";
    settings.pagerSuffix = "#";
    settings.pagerDelay = 12;
    // Never shown: the preview is filled in at construction.
    CPagerDlg empty(settings, "", nullptr);
    EXPECT_EQ(ItemText(empty, IDC_PAGER_PREVIEW), "#xxxxxxx#");
    CPagerDlg typed(settings, "42", nullptr);
    // Typing the delimiter updates the preview: "#42*#".
    TypeInto(typed, IDC_PAGER_DELIMITER, "*");
    EXPECT_EQ(ItemText(typed, IDC_PAGER_PREVIEW), "#42*#");
}

TEST(PagerDialog, BadDelayIsRefusedWithFocusAndTheDialogStaysOpen)
{
    // There is no fixture here, so each test makes its own answerer to catch the message.
    ModalAnswerer answerer;
    ModemSettings settings;
    settings.pagerDelay = 12;
    CPagerDlg pagerDlg(settings, "", nullptr);
    pagerDlg.show();
    // 21 is one past the top of the range 2 to 20.
    DialogItem<QLineEdit>(pagerDlg, IDC_PAGER_DELAY)->setText("21");
    Click(pagerDlg, IDOK);
    EXPECT_EQ(answerer.messages, (std::vector<std::string>{"Specify Pager Delay Time [2-20]."}));
    EXPECT_EQ(pagerDlg.focusWidget(), DialogItem<QWidget>(pagerDlg, IDC_PAGER_DELAY));
    EXPECT_TRUE(pagerDlg.isVisible());
    // The refused value does not reach the settings.
    EXPECT_EQ(settings.pagerDelay, 12);
}

TEST(ForwardingDialog, CommaAndOverlongTotalAreRefusedOnTheLocalNumber)
{
    // Slot 1 stores local, flag and target separated by commas. So 15 + 1 + 14 + 2 commas = 32,
    // one over 31.
    for (const auto& [local, target, message] :
         {std::tuple{"555,1", "", "Commas are illegal."},
          {"123456789012345", "12345678901234", "Total length of characters is over 31."}}) {
        ModalAnswerer answerer;
        ModemSettings settings;
        CFaxForwardDlg faxForwardDlg(settings, nullptr);
        faxForwardDlg.show();
        DialogItem<QLineEdit>(faxForwardDlg, IDC_LOCAL_FAX_NUMBER)->setText(local);
        DialogItem<QLineEdit>(faxForwardDlg, IDC_TARGET_FAX_NUMBER)->setText(target);
        Click(faxForwardDlg, IDOK);
        EXPECT_EQ(answerer.messages, (std::vector<std::string>{message}));
        // Both cases put focus on the local number, even when the target's length makes the total
        // too long.
        EXPECT_EQ(faxForwardDlg.focusWidget(), DialogItem<QWidget>(faxForwardDlg, IDC_LOCAL_FAX_NUMBER));
        EXPECT_TRUE(settings.localFaxNumber.empty());
    }
}

// A carriage return would let the rest run as a modem command of its own; a character beyond
// ASCII must not turn into "?" on its way to the checks.
// A number that the modem's listing would cut is refused with its message on its own field.
TEST(ForwardingDialog, NumberThatTheListingWouldCutIsRefusedOnItsField)
{
    // Each case puts a space, a digit and '=' in one field. Focus must go to that field.
    for (const auto& [local, target, field] : {std::tuple{"555 1=2", "", IDC_LOCAL_FAX_NUMBER},
                                               {"555", "9 &Z3=1", IDC_TARGET_FAX_NUMBER}}) {
        ModalAnswerer answerer;
        ModemSettings settings;
        CFaxForwardDlg faxForwardDlg(settings, nullptr);
        faxForwardDlg.show();
        // Forwarding is enabled so that the target number is taken into account.
        Click(faxForwardDlg, IDC_ENABLE_FORWARDING);
        DialogItem<QLineEdit>(faxForwardDlg, IDC_LOCAL_FAX_NUMBER)->setText(local);
        DialogItem<QLineEdit>(faxForwardDlg, IDC_TARGET_FAX_NUMBER)->setText(target);
        Click(faxForwardDlg, IDOK);
        ASSERT_EQ(answerer.messages.size(), 1u);
        EXPECT_EQ(answerer.messages[0].rfind("A space followed by a digit and \"=\"", 0), 0u) << answerer.messages[0];
        EXPECT_EQ(faxForwardDlg.focusWidget(), DialogItem<QWidget>(faxForwardDlg, field));
        EXPECT_TRUE(faxForwardDlg.isVisible());
        EXPECT_TRUE(settings.localFaxNumber.empty());
    }
}

TEST(ForwardingDialog, ControlAndNonAsciiCharactersAreRefusedOnTheirField)
{
    // One target is a carriage return followed by command-like text; the other ends in a euro
    // sign, beyond ASCII.
    for (const QString& target : {QStringLiteral("12\rAT&Z2=X"), QString::fromUtf8("555\u20ac")}) {
        ModalAnswerer answerer;
        ModemSettings settings;
        CFaxForwardDlg faxForwardDlg(settings, nullptr);
        faxForwardDlg.show();
        Click(faxForwardDlg, IDC_ENABLE_FORWARDING);
        DialogItem<QLineEdit>(faxForwardDlg, IDC_TARGET_FAX_NUMBER)->setText(target);
        Click(faxForwardDlg, IDOK);
        ASSERT_EQ(answerer.messages.size(), 1u);
        EXPECT_EQ(answerer.messages[0].rfind("Only letters, digits, spaces and punctuation", 0), 0u);
        EXPECT_EQ(faxForwardDlg.focusWidget(), DialogItem<QWidget>(faxForwardDlg, IDC_TARGET_FAX_NUMBER));
        EXPECT_TRUE(settings.targetFaxNumber.empty());
    }
}

TEST(DialogTemplates, EveryControlIsBuiltInsideItsDialogWithItsLimit)
{
    // All four dialog templates are built for real.
    for (int id : {IDD_SETUP, IDD_PAGER, IDD_DETECT, IDD_FAX_FORWARD}) {
        QDialog dialog;
        BuildDialog(dialog, LoadDialogTemplate(id));
        const QRect inside(QPoint(0, 0), dialog.size());
        for (const DialogControl& control : LoadDialogTemplate(id).controls) {
            // Controls with the IDC_STATIC id are skipped; only controls with their own id are
            // looked up.
            if (control.id == IDC_STATIC)
                continue;
            QWidget* widget = DialogItem<QWidget>(dialog, control.id);
            ASSERT_NE(widget, nullptr) << id << "/" << control.id;
            // Each control's whole rectangle must lie inside the dialog.
            EXPECT_TRUE(inside.contains(widget->geometry())) << id << "/" << control.id;
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                // An edit's maxLength must equal its template's input limit.
                EXPECT_EQ(edit->maxLength(), control.inputLimit) << id << "/" << control.id;
            }
        }
    }
}

// The read-back fills every field of the three dialogs whatever layout the modem lists its
// stored strings in, and says nothing about an incomplete listing.
class SetupDialogLayouts : public SetupDialogTest, public testing::WithParamInterface<ModemOptions> {};

TEST_P(SetupDialogLayouts, ReadBackFillsEveryField)
{
    ModemOptions options = GetParam();
    // Delay 3 gives two pause commas. With the delimiter placed first, "*" stands before the
    // display "42".
    options.storedStrings = {"555 1234,1,555 9876", "9p555,,#*42#,", "123,1,1,4,3,1,1,3,#,#,*"};
    Open(ModemOn(2, options));
    // The streamed messages[0] is evaluated only when the assertion fails, that is, when the list
    // is not empty.
    EXPECT_TRUE(answerer.messages.empty()) << answerer.messages[0];
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_RINGS)->text(), "4");
    EXPECT_TRUE(IsChecked(*dialog, IDC_TOLL_SAVER));
    EXPECT_TRUE(IsChecked(*dialog, IDC_REMOTE_RETRIEVAL));
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_PASSWORD)->text(), "123");
    EXPECT_TRUE(IsChecked(*dialog, IDC_VOICE_NOTIFY));
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_PAGER_NUMBER)->text(), "9p555");
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_PAGER_DISPLAY)->text(), "42");
    EXPECT_EQ(DialogItem<QLineEdit>(*dialog, IDC_START_AFTER)->text(), "3");
    EXPECT_EQ(ItemText(*dialog, IDC_SETUP_STRING), "9p555,,#*42#,");
    // Checks whichever sub-dialog opens, then cancels so that nothing changes.
    subDialogHandler = [](QDialog& modal) {
        if (qobject_cast<CPagerDlg*>(&modal) != nullptr) {
            EXPECT_EQ(DialogItem<QLineEdit>(modal, IDC_PAGER_PREFIX)->text(), "#");
            EXPECT_EQ(DialogItem<QLineEdit>(modal, IDC_PAGER_SUFFIX)->text(), "#");
            EXPECT_EQ(DialogItem<QLineEdit>(modal, IDC_PAGER_DELIMITER)->text(), "*");
            EXPECT_EQ(DialogItem<QLineEdit>(modal, IDC_PAGER_DELAY)->text(), "3");
        } else {
            EXPECT_EQ(DialogItem<QLineEdit>(modal, IDC_LOCAL_FAX_NUMBER)->text(), "555 1234");
            EXPECT_TRUE(IsChecked(modal, IDC_ENABLE_FORWARDING));
            EXPECT_EQ(DialogItem<QLineEdit>(modal, IDC_TARGET_FAX_NUMBER)->text(), "555 9876");
        }
        Click(modal, IDCANCEL);
    };
    Click(*dialog, IDC_ADVANCED);
    Click(*dialog, IDC_FAX_FORWARDING);
    // The delimiter-first setting comes from the read-back, matching the "*" before "42" in slot
    // 2.
    EXPECT_EQ(settings.delimiterFirst, 1);
}

// Three listing layouts: one string per line, two columns with echo off, and one line with
// listingWithZ set.
INSTANTIATE_TEST_SUITE_P(Listings, SetupDialogLayouts,
                         testing::Values(ModemOptions{.listingLayout = ListingLayout::OnePerLine},
                                         ModemOptions{.echo = false, .listingLayout = ListingLayout::TwoColumns},
                                         ModemOptions{.listingLayout = ListingLayout::OneLine, .listingWithZ = true}),
                         ListingStyleName);
