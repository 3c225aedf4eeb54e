// The acceptance checks: each rule gives its own message with the focus on its own field, the
// checks run in their fixed order, and nothing wrong reaches the settings.
#include "SetupChecks.h"

#include "Dialogs.h"
#include "StringTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// These fields pass every setup check, so each case changes only the fields whose rule it tests.
SetupFields ValidSetupFields()
{
    SetupFields fields;
    fields.rings = "2";
    fields.password = "583";
    fields.startAfter = "1";
    fields.pagerNumber = "5551234";
    fields.pagerDisplay = "42";
    return fields;
}

// The pager defaults are delay 12 and "#" as prefix and suffix. The pager number is left empty, so
// a test can use it to see whether anything was stored.
ModemSettings DialogDefaults()
{
    ModemSettings settings;
    settings.pagerDelay = 12;
    settings.pagerPrefix = "#";
    settings.pagerSuffix = "#";
    return settings;
}

// message is a string resource id and focus a control id. change breaks the fields before the
// check runs.
struct SetupCheckCase {
    const char* name;
    std::function<void(SetupFields&)> change;
    int message;
    int focus;
};

// gtest prints the case name when a case fails.
void PrintTo(const SetupCheckCase& check, std::ostream* out)
{
    *out << check.name;
}

} // namespace

class SetupFieldChecks : public testing::TestWithParam<SetupCheckCase> {};

// The pager number is set only if every check before it passes. An empty pagerNumber afterwards
// shows that the failing check stopped the storing.
TEST_P(SetupFieldChecks, RefusesWithItsOwnMessageAndFocus)
{
    SetupFields fields = ValidSetupFields();
    GetParam().change(fields);
    ModemSettings settings = DialogDefaults();
    const CheckResult failure = AcceptSetupFields(fields, settings);
    ASSERT_TRUE(failure.has_value());
    EXPECT_STREQ(LoadResString(failure->message), LoadResString(GetParam().message));
    EXPECT_EQ(failure->focus, GetParam().focus);
    EXPECT_TRUE(settings.pagerNumber.empty()) << "nothing past the failing check may be stored";
}

// Ring counts of 0 or below, or non-numbers, are refused. The password needs three digits and
// startAfter must be at least 1. "PagerStringOf32" gives 15 + 6 commas + "#" + 8 + "#" + "," = 32
// characters, refused with the focus on the display. The last two cases set two bad fields and
// expect the earlier field's message.
INSTANTIATE_TEST_SUITE_P(
    EveryRule, SetupFieldChecks,
    testing::Values(
        SetupCheckCase{"RingsEmpty", [](SetupFields& f) { f.rings = ""; }, IDS_BAD_RINGS, IDC_RINGS},
        SetupCheckCase{"RingsZero", [](SetupFields& f) { f.rings = "0"; }, IDS_BAD_RINGS, IDC_RINGS},
        SetupCheckCase{"RingsNotANumber", [](SetupFields& f) { f.rings = "x"; }, IDS_BAD_RINGS, IDC_RINGS},
        SetupCheckCase{"RingsNegative", [](SetupFields& f) { f.rings = "-1"; }, IDS_BAD_RINGS, IDC_RINGS},
        SetupCheckCase{"PasswordTwoDigits", [](SetupFields& f) { f.password = "58"; }, IDS_BAD_PASSWORD, IDC_PASSWORD},
        SetupCheckCase{"PasswordWithLetter", [](SetupFields& f) { f.password = "5a3"; }, IDS_BAD_PASSWORD,
                       IDC_PASSWORD},
        SetupCheckCase{"StartAfterZero", [](SetupFields& f) { f.startAfter = "0"; }, IDS_BAD_START_AFTER,
                       IDC_START_AFTER},
        SetupCheckCase{"StartAfterNotANumber", [](SetupFields& f) { f.startAfter = "a"; }, IDS_BAD_START_AFTER,
                       IDC_START_AFTER},
        SetupCheckCase{"PagerNumberIllegal", [](SetupFields& f) { f.pagerNumber = "555?1"; },
                       IDS_PAGER_ILLEGAL_CHARS, IDC_PAGER_NUMBER},
        SetupCheckCase{"PagerDisplayIllegal", [](SetupFields& f) { f.pagerDisplay = "4.2"; },
                       IDS_PAGER_ILLEGAL_CHARS, IDC_PAGER_DISPLAY},
        SetupCheckCase{"PagerStringOf32",
                       [](SetupFields& f) { f.pagerNumber = "123456789012345", f.pagerDisplay = "12345678"; },
                       IDS_SETUP_STRING_TOO_LONG, IDC_PAGER_DISPLAY},
        SetupCheckCase{"RingsCheckedBeforePassword", [](SetupFields& f) { f.rings = "0", f.password = "x"; },
                       IDS_BAD_RINGS, IDC_RINGS},
        SetupCheckCase{"NumberCheckedBeforeDisplay", [](SetupFields& f) { f.pagerNumber = "?", f.pagerDisplay = "?"; },
                       IDS_PAGER_ILLEGAL_CHARS, IDC_PAGER_NUMBER}),
    [](const testing::TestParamInfo<SetupCheckCase>& info) { return std::string(info.param.name); });

TEST(SetupChecks, PagerStringOfExactly31IsAccepted)
{
    SetupFields fields = ValidSetupFields();
    fields.pagerNumber = "123456789012345"; // 15 + 6 commas + "#" + 7 + "#" + ","
    fields.pagerDisplay = "1234567";
    ModemSettings settings = DialogDefaults();
    // One character less than the refused example, so 31 is the longest pager string accepted.
    EXPECT_FALSE(AcceptSetupFields(fields, settings).has_value());
}

TEST(SetupChecks, LowerCaseDialLettersPassAndAreStoredUpperCased)
{
    // The lower-case "p" and "w" in the number and the letters in the display are allowed. The
    // checkbox booleans become 1 or 0.
    SetupFields fields = ValidSetupFields();
    fields.pagerNumber = "9p555w1";
    fields.pagerDisplay = "a#b";
    fields.tollSaver = true;
    fields.voiceNotify = true;
    ModemSettings settings = DialogDefaults();
    ASSERT_FALSE(AcceptSetupFields(fields, settings).has_value());
    // Letters are stored upper-cased: "9p555w1" becomes "9P555W1".
    EXPECT_EQ(settings.pagerNumber, "9P555W1");
    EXPECT_EQ(settings.pagerDisplay, "A#B");
    EXPECT_EQ(settings.tollSaver, 1);
    EXPECT_EQ(settings.remoteRetrieval, 0);
    EXPECT_EQ(settings.voiceNotify, 1);
}

// A password of the wrong length leaves the old "583" alone. A three-character "1x3" is stored
// even though the check refuses it.
TEST(SetupChecks, PasswordOfThreeCharactersIsKeptEvenWhenRefused)
{
    ModemSettings settings = DialogDefaults();
    settings.password = "583";
    SetupFields fields = ValidSetupFields();
    fields.password = "12";
    AcceptSetupFields(fields, settings);
    EXPECT_EQ(settings.password, "583");
    fields.password = "1x3";
    AcceptSetupFields(fields, settings);
    EXPECT_EQ(settings.password, "1x3");
}

TEST(PagerChecks, DelayOutside2To20IsRefusedAndNothingStored)
{
    // The delay must lie in 2 to 20 inclusive. An empty field, text, a negative number and the
    // values just outside are all refused.
    for (const char* delay : {"1", "21", "", "x", "-5"}) {
        ModemSettings settings = DialogDefaults();
        const CheckResult failure = AcceptPagerFields({"*", "*", "**", delay}, settings);
        ASSERT_TRUE(failure.has_value()) << delay;
        EXPECT_EQ(failure->message, IDS_BAD_PAGER_DELAY);
        EXPECT_EQ(failure->focus, IDC_PAGER_DELAY);
        // The "*" prefix offered with the bad delay is not stored, so the delay is checked before
        // anything is written.
        EXPECT_EQ(settings.pagerPrefix, "#");
        EXPECT_EQ(settings.pagerDelay, 12);
    }
}

// The PagerFields order is prefix, suffix, delimiter, delay. Both ends of the range are accepted,
// and accepting resets delimiterFirst to 0.
TEST(PagerChecks, AcceptedValuesAreStoredAndDisplayGoesFirst)
{
    for (const char* delay : {"2", "20"}) {
        ModemSettings settings = DialogDefaults();
        settings.delimiterFirst = 1;
        ASSERT_FALSE(AcceptPagerFields({"*", "", "-*-", delay}, settings).has_value()) << delay;
        EXPECT_EQ(settings.pagerDelay, std::stoi(delay));
        EXPECT_EQ(settings.pagerPrefix, "*");
        EXPECT_EQ(settings.pagerSuffix, "");
        EXPECT_EQ(settings.pagerDelimiter, "-*-");
        EXPECT_EQ(settings.delimiterFirst, 0);
    }
}

TEST(PagerChecks, CommaThatWouldSplitTheStoredParametersIsRefused)
{
    // Each field has its own comma, and the focus names the field that holds it.
    for (const auto& [fields, focus] : {std::pair{PagerFields{",", "#", "", "12"}, IDC_PAGER_PREFIX},
                                        {PagerFields{"#", ",", "", "12"}, IDC_PAGER_SUFFIX},
                                        {PagerFields{"#", "#", "*,*", "12"}, IDC_PAGER_DELIMITER}}) {
        ModemSettings settings = DialogDefaults();
        const CheckResult failure = AcceptPagerFields(fields, settings);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, IDS_COMMAS_ILLEGAL);
        EXPECT_EQ(failure->focus, focus);
    }
}

TEST(ForwardingChecks, CommaAndOverlongTotalAreRefusedOnTheLocalNumber)
{
    struct Case {
        std::string local;
        std::string target;
        std::optional<int> message;
    };
    // The local number 15 + "," + "1" + "," + target 13 gives 31 characters and is accepted. A
    // target of 14 gives 32 and is refused on the local number. A comma in the local number is
    // refused, but the target, the last field, may hold one.
    for (const Case& c : {Case{"555,1234", "", IDS_COMMAS_ILLEGAL},
                          Case{std::string(15, '1'), std::string(14, '2'), IDS_FORWARDING_TOO_LONG},
                          Case{std::string(15, '1'), std::string(13, '2'), std::nullopt},
                          Case{"5551234", "555,9876", std::nullopt}}) {
        ModemSettings settings;
        const CheckResult failure = AcceptForwardingFields({c.local, c.target, true}, settings);
        EXPECT_EQ(failure.has_value(), c.message.has_value()) << c.local << " " << c.target;
        if (failure) {
            EXPECT_EQ(failure->message, *c.message);
            EXPECT_EQ(failure->focus, IDC_LOCAL_FAX_NUMBER);
            // A refusal leaves forwarding off even though the fields asked for it.
            EXPECT_EQ(settings.faxForwarding, 0);
        } else {
            EXPECT_EQ(settings.localFaxNumber, c.local);
            EXPECT_EQ(settings.targetFaxNumber, c.target);
            EXPECT_EQ(settings.faxForwarding, 1);
        }
    }
}

// The listing may set its items side by side: white space, a digit and "=" inside a value
// would start another item there, so the value is refused where it is typed.
TEST(ListingChecks, ValueThatTheListingWouldCutIsRefusedOnItsField)
{
    // The delimiter "1 2=" holds a blank, a digit and "=", and is refused. "* &Z3" has no "=" and
    // passes, which focus 0 marks.
    for (const auto& [fields, focus] : {std::pair<PagerFields, int>{{"#", "#", "1 2=", "12"}, IDC_PAGER_DELIMITER},
                                        {{"#", "#", "* &Z3", "12"}, 0}}) {
        ModemSettings settings = DialogDefaults();
        const CheckResult failure = AcceptPagerFields(fields, settings);
        EXPECT_EQ(failure.has_value(), focus != 0) << fields.delimiter;
        if (failure) {
            EXPECT_EQ(failure->message, IDS_CUT_BY_LISTING);
            EXPECT_EQ(failure->focus, focus);
            EXPECT_EQ(settings.pagerDelimiter, "");
        }
    }
    // "555 1 =2" and "9 &Z =1" pass because a blank stands between the digit and "=", or there is
    // no digit after "&Z".
    for (const auto& [local, target, focus] : {std::tuple<const char*, const char*, int>{"555 1=2", "", IDC_LOCAL_FAX_NUMBER},
                                               {"555", "9 &Z2=1", IDC_TARGET_FAX_NUMBER},
                                               {"555 1 =2", "9 &Z =1", 0}}) {
        ModemSettings settings;
        const CheckResult failure = AcceptForwardingFields({local, target, true}, settings);
        EXPECT_EQ(failure.has_value(), focus != 0) << local << " / " << target;
        if (failure) {
            EXPECT_EQ(failure->message, IDS_CUT_BY_LISTING);
            EXPECT_EQ(failure->focus, focus);
            EXPECT_EQ(settings.faxForwarding, 0);
        }
    }
}

TEST(FieldNumbers, EmptyCountsAsZeroAndAnyOtherTextFails)
{
    // An empty field reads as 0 and a sign is allowed. A leading blank, trailing letters or a
    // value too large for int fail, and then the number is not checked.
    for (const auto& [text, ok, value] : {std::tuple{"", true, 0}, {"7", true, 7}, {"-3", true, -3}, {"12", true, 12},
                                          {"3a", false, 0}, {" 3", false, 0}, {"a", false, 0},
                                          {"99999999999", false, 0}}) {
        int number = -99;
        EXPECT_EQ(ReadFieldNumber(text, number), ok) << text;
        if (ok) {
            EXPECT_EQ(number, value) << text;
        }
    }
}

// Every value that goes into an AT&Z command: a CR would end the command and let the rest run
// as a command of its own; a byte beyond ASCII is not the modem's.
TEST(ModemTextChecks, ControlAndNonAsciiCharactersAreRefusedWhereverTheyWouldBeSent)
{
    // A CR, the DEL byte and bytes above ASCII are each refused on the field that holds them. The
    // prefix keeps "#".
    for (const auto& [fields, focus] :
         {std::pair{PagerFields{"\r", "#", "", "12"}, IDC_PAGER_PREFIX}, {PagerFields{"#", "\x7f", "", "12"}, IDC_PAGER_SUFFIX},
          {PagerFields{"#", "#", "*\xc3\xa9", "12"}, IDC_PAGER_DELIMITER}}) {
        ModemSettings settings = DialogDefaults();
        const CheckResult failure = AcceptPagerFields(fields, settings);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, IDS_UNPRINTABLE_VALUE);
        EXPECT_EQ(failure->focus, focus);
        EXPECT_EQ(settings.pagerPrefix, "#");
    }
    // An escape sequence in the local number and a CR followed by a second AT&Z in the target are
    // refused.
    for (const auto& [fields, focus] :
         {std::pair{ForwardingFields{"12\x1b[2J", "", true}, IDC_LOCAL_FAX_NUMBER},
          {ForwardingFields{"5551234", "12\rAT&Z2=X", true}, IDC_TARGET_FAX_NUMBER}}) {
        ModemSettings settings;
        const CheckResult failure = AcceptForwardingFields(fields, settings);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, IDS_UNPRINTABLE_VALUE);
        EXPECT_EQ(failure->focus, focus);
        EXPECT_EQ(settings.targetFaxNumber, "");
    }
    // The pager number has its own character rule, so a CR, a tab or a non-ASCII byte there gets
    // the illegal-characters message, not the unprintable one.
    for (const char* number : {"555\r", "555\t1", "555\xc2\xa0"}) {
        SetupFields fields = ValidSetupFields();
        fields.pagerNumber = number;
        ModemSettings settings = DialogDefaults();
        const CheckResult failure = AcceptSetupFields(fields, settings);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, IDS_PAGER_ILLEGAL_CHARS);
    }
    // Values that came from the modem's listing, not from a dialog, are checked before sending.
    for (const auto& [change, focus] :
         {std::pair{&ModemSettings::pagerDelimiter, IDC_ADVANCED}, {&ModemSettings::targetFaxNumber, IDC_FAX_FORWARDING}}) {
        ModemSettings settings = DialogDefaults();
        settings.*change = "1\x1b";
        const CheckResult failure = AcceptSetupFields(ValidSetupFields(), settings);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, IDS_UNPRINTABLE_VALUE);
        EXPECT_EQ(failure->focus, focus);
        EXPECT_TRUE(settings.pagerNumber.empty());
    }
}

// The composed strings must come back from the listing as they went in; what would come back
// otherwise is refused on the field that would change.
TEST(ReadBackChecks, ValueThatWouldNotComeBackUnchangedIsRefused)
{
    // Each case sets values that the checks before the read-back comparison accept, but that the
    // listing would return changed. The focus is the field to correct.
    const struct {
        const char* fault;
        std::function<void(SetupFields&, ModemSettings&)> change;
        int focus;
    } cases[] = {
        {"a comma in the number ends it early with an empty prefix",
         [](SetupFields& f, ModemSettings& s) { f.pagerNumber = "5,", f.pagerDisplay = "1", s.pagerPrefix = "", s.pagerDelay = 2; },
         IDC_PAGER_NUMBER},
        {"commas in number and display shift both",
         [](SetupFields& f, ModemSettings& s) {
             f.pagerNumber = ",,,", f.pagerDisplay = ",", s.pagerPrefix = "", s.pagerSuffix = "*", s.pagerDelay = 2;
         },
         IDC_PAGER_NUMBER},
        {"the end pattern inside the display cuts it",
         [](SetupFields& f, ModemSettings&) { f.pagerDisplay = "4#,2"; }, IDC_PAGER_DISPLAY},
        {"a local number of 20 characters comes back with 19",
         [](SetupFields&, ModemSettings& s) { s.localFaxNumber = std::string(20, '1'); }, IDC_FAX_FORWARDING},
        {"the listing drops the blanks behind the last value of slot 1",
         [](SetupFields&, ModemSettings& s) { s.targetFaxNumber = "5559876 "; }, IDC_FAX_FORWARDING},
        {"a blank as prefix before the delimiter's digit and \"=\" starts an item",
         [](SetupFields&, ModemSettings& s) { s.pagerPrefix = " ", s.pagerDelimiter = "1=", s.delimiterFirst = 1; },
         IDC_PAGER_NUMBER},
    };
    for (const auto& test : cases) {
        SetupFields fields = ValidSetupFields();
        ModemSettings settings = DialogDefaults();
        test.change(fields, settings);
        const CheckResult failure = AcceptSetupFields(fields, settings);
        ASSERT_TRUE(failure.has_value()) << test.fault;
        EXPECT_EQ(failure->message, IDS_NOT_READ_BACK) << test.fault;
        EXPECT_EQ(failure->focus, test.focus) << test.fault;
    }
    // A comma inside the number after a dial digit and a blank inside the display read back
    // unchanged, so this configuration is accepted.
    SetupFields fields = ValidSetupFields();
    fields.pagerNumber = "9,555";
    fields.pagerDisplay = "4 2";
    ModemSettings settings = DialogDefaults();
    EXPECT_FALSE(AcceptSetupFields(fields, settings).has_value()) << "a dial pause and a space read back fine";
}
