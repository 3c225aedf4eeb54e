// "fax config": NAME=VALUE arguments go through the same checks as the dialogs, and the
// command reads the modem back, prints it, and stores what it was given.
#include "ConfigCommand.h"
#include "ModemBench.h"
#include "SettingArguments.h"

#include <gtest/gtest.h>

namespace {

// These are the settings as if read back from the modem. Each test starts from a fresh copy, so
// any value not named in the arguments keeps these. The pager prefix, suffix, delimiter,
// delimiterFirst and delay here shape every expected pager string below.
ModemSettings ReadBackValues()
{
    ModemSettings settings;
    settings.rings = 2;
    settings.password = "583";
    settings.startAfter = 1;
    settings.pagerPrefix = "#";
    settings.pagerSuffix = "#";
    settings.pagerDelay = 12;
    settings.delimiterFirst = 1;
    settings.pagerDelimiter = "*";
    return settings;
}

// This is the refusal for a space followed by a digit and "=", or by "&Z", a digit and "=". Both
// "1 2=" and "9 &Z2=1" contain such a run.
const char kCutByListing[] = "A space followed by a digit and \"=\" (or by \"&Z\", a digit and \"=\") cannot be "
                             "stored in the modem: its listing would show it as the start of another stored string. "
                             "Please change it.";

} // namespace

TEST(ConfigArguments, EachRefusalNamesItsReason)
{
    // Each argument is tried alone against fresh settings, so one refusal cannot hide or cause
    // another. The error text must match exactly.
    for (const auto& [argument, message] : {
             std::pair{"ring=3", "Unknown setting: ring"},
             {"rings", "Unknown setting: rings"},
             {"tollSaver=2", "tollSaver must be 0 or 1."},
             {"pagerPrefix=##", "pagerPrefix is too long (at most 1)."},
             {"pagerDisplay=12345678901234567890", "pagerDisplay is too long (at most 19)."},
             {"rings=0", "Specify number of rings before answering [1-9]."},
             {"password=58a", "Password must be 3 numeric digits."},
             {"pagerNumber=555.1", "Pager number contains illegal characters."},
             {"pagerDelay=30", "Specify Pager Delay Time [2-20]."},
             {"localFaxNumber=5,5", "Commas are illegal."},
             {"pagerDelimiter=1 2=", kCutByListing},
             {"targetFaxNumber=9 &Z2=1", kCutByListing},
         }) {
        ModemSettings settings = ReadBackValues();
        std::string pagerString;
        std::string error;
        // On refusal ApplySettingArguments returns false and leaves the reason in `error`.
        EXPECT_FALSE(ApplySettingArguments({argument}, settings, pagerString, error)) << argument;
        EXPECT_EQ(error, message) << argument;
    }
}

TEST(ConfigArguments, PagerValuesAreCheckedBeforeTheLengthOfThePagerString)
{
    ModemSettings settings = ReadBackValues();
    std::string pagerString;
    std::string error;
    // Each value passes its own range and character checks, and the pager string built from them
    // is accepted too.
    ASSERT_TRUE(ApplySettingArguments({"pagerNumber=123456789012345", "pagerDisplay=1234567", "pagerDelay=2"},
                                      settings, pagerString, error))
        << error;
    // Traced, this is the number, a comma, prefix "#", delimiter "*" before the display
    // (delimiterFirst is 1), the display, suffix "#", then one comma for a delay of 2. In the next
    // test a delay of 12 gives six commas instead.
    EXPECT_EQ(pagerString, "123456789012345,#*1234567#,");
}

TEST(ConfigArguments, ValuesNotNamedKeepWhatWasReadBack)
{
    ModemSettings settings = ReadBackValues();
    std::string pagerString;
    std::string error;
    ASSERT_TRUE(
        ApplySettingArguments({"pagerNumber=9p555", "pagerDisplay=42", "rings=4"}, settings, pagerString, error))
        << error;
    // The pager string keeps the number as typed ("9p555"), while the stored field is upper-cased
    // ("9P555").
    EXPECT_EQ(pagerString, "9p555,,,,,,#*42#,") << "as typed, delimiter first as read back";
    EXPECT_EQ(settings.rings, 4);
    EXPECT_EQ(settings.password, "583");
    EXPECT_EQ(settings.pagerNumber, "9P555");
}

TEST(ConfigArguments, PrintedSettingsReadInAgainUnchanged)
{
    const ModemSettings original = ReadBackValues();
    // FormatSettings prints sixteen NAME=VALUE lines. Fed back as arguments, they must rebuild
    // exactly the same text, so printing and parsing stay inverse.
    QStringList lines = QString::fromStdString(FormatSettings(original)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 16);
    ModemSettings settings = ReadBackValues();
    std::string pagerString;
    std::string error;
    ASSERT_TRUE(ApplySettingArguments(lines, settings, pagerString, error)) << error;
    EXPECT_EQ(FormatSettings(settings), FormatSettings(original));
}

// Values read back from the modem reach the terminal without their control characters.
TEST(ConfigArguments, PrintedValuesCarryNoEscapeSequences)
{
    ModemSettings settings = ReadBackValues();
    settings.pagerDisplay = "\x1b]2;owned\x07";
    const std::string printed = FormatSettings(settings);
    // Each control character in the value comes out as "?".
    EXPECT_NE(printed.find("pagerDisplay=?]2;owned?\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find('\x1b'), std::string::npos);
}

TEST(ConfigCommand, PrintsTheModemsConfiguration)
{
    ModemOptions options;
    // Slot 1 holds the local number, forwarding and target number. Slot 2 holds the pager string.
    // Slot 3 starts with the password, and its fourth field is the ring count: "321,1,1,4,…"
    // prints password=321 and rings=4.
    options.storedStrings = {"5551234,1,5559876", "555,,,,,,#42#,", "321,1,1,4,3,0,0,12,#,#,"};
    // The modem sits on the second port, which the printout names port=COM2.
    ModemBench bench(ModemOn(2, options));
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunConfigCommand({}), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    for (const char* line : {"port=COM2\n", "rings=4\n", "password=321\n", "pagerNumber=555\n", "pagerDisplay=42\n",
                             "localFaxNumber=5551234\n", "faxForwarding=1\n", "targetFaxNumber=5559876\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << line << " in " << printed;
}

TEST(ConfigCommand, StoresTheGivenValuesAndKeepsTheRest)
{
    ModemOptions options;
    options.storedStrings = {"5551234,1,5559876", "555,,,,,,#42#,", "321,1,1,4,3,0,0,12,#,#,"};
    ModemBench bench(ModemOn(1, options));
    testing::internal::CaptureStdout();
    // Only the named fields change. Slot 1 is unchanged, slot 2's number becomes 777, and slot 3's
    // fourth field goes from 4 to 6.
    EXPECT_EQ(RunConfigCommand({"rings=6", "pagerNumber=777"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Modem setup completes.\n");
    EXPECT_EQ(bench.Modem(1)->StoredString(1), "5551234,1,5559876");
    EXPECT_EQ(bench.Modem(1)->StoredString(2), "777,,,,,,#42#,");
    EXPECT_EQ(bench.Modem(1)->StoredString(3), "321,1,1,6,3,0,0,12,#,#,");
}

TEST(ConfigCommand, RefusedValueFailsOnStandardErrorAndSendsNothing)
{
    ModemBench bench(ModemOn(1));
    testing::internal::CaptureStderr();
    // A refused value makes the command fail before any store command reaches the modem.
    EXPECT_NE(RunConfigCommand({"startAfter=0"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Specify number of messages to start delivering [1-9].\n");
    EXPECT_TRUE(StoreCommands(*bench.Modem(1)).empty());
}

// A value that cannot go to the modem is refused before the modem is even looked for: nothing
// reaches it, and with no modem the message names the value, not the missing modem.
TEST(ConfigCommand, ValuesAreCheckedBeforeTheModemIsLookedFor)
{
    for (const auto& [argument, message] : {
             // A carriage return and a non-ASCII sign are both refused with a message starting
             // "targetFaxNumber: Only letters" or "pagerDelimiter: Only letters".
             std::pair{"targetFaxNumber=12\rAT&Z2=X", "targetFaxNumber: Only letters"},
             {"pagerDelimiter=\u20ac", "pagerDelimiter: Only letters"},
             {"rings=abc", "Specify number of rings before answering [1-9]."},
         }) {
        for (const bool modemPresent : {true, false}) {
            // An empty array puts no modem on any of the four ports.
            ModemBench bench(modemPresent ? ModemOn(1) : std::array<std::unique_ptr<ModemOptions>, 4>{});
            testing::internal::CaptureStderr();
            EXPECT_EQ(RunConfigCommand({QString::fromUtf8(argument)}), 1) << argument;
            const std::string printed = testing::internal::GetCapturedStderr();
            // rfind(message, 0) == 0 checks that standard error starts with the expected message.
            EXPECT_EQ(printed.rfind(message, 0), 0u) << argument << ": " << printed;
            if (modemPresent) {
                // Not even a listing request is sent, so the check happens before the modem is
                // contacted.
                EXPECT_TRUE(bench.Modem(1)->Commands().empty()) << argument;
            }
        }
    }
}

// Without slot 3 in the listing, storing would put defaults over the owner's parameters.
TEST(ConfigCommand, IncompleteListingStoresNothing)
{
    ModemOptions options;
    options.storedStrings = {"5551234,1,5559876", "555,,,,,,#42#,", "321,1,1,4,3,0,0,12,#,#,"};
    // The listing leaves out slot 3. The command must fail, say why, and leave slot 3 as it was
    // rather than overwrite it.
    options.unlistedSlot = 3;
    ModemBench bench(ModemOn(1, options));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunConfigCommand({"rings=6"}), 1);
    // The captured standard output is discarded, because each CaptureStdout must be paired with a
    // read.
    testing::internal::GetCapturedStdout();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("could not be read completely"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Nothing was stored."), std::string::npos) << printed;
    EXPECT_TRUE(StoreCommands(*bench.Modem(1)).empty());
    EXPECT_EQ(bench.Modem(1)->StoredString(3), "321,1,1,4,3,0,0,12,#,#,");
}

// Modems list their stored strings one per line, in two padded columns or four on one line,
// with or without "&Z" before the digit: every layout gives every value, inner spaces
// included, and a change is stored with the exact strings.
class ConfigCommandLayouts : public testing::TestWithParam<ModemOptions> {};

TEST_P(ConfigCommandLayouts, PrintsEveryStoredValueAndStoresTheExactStrings)
{
    ModemOptions options = GetParam();
    // Slot 1 has inner spaces that every layout must keep when its listing is parsed.
    options.storedStrings = {"555 1234,1,555 9876", "555,,,,,,#42#,", "321,1,1,4,3,1,0,12,#,#,"};
    ModemBench bench(ModemOn(1, options));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunConfigCommand({}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "port=COM1\nrings=4\ntollSaver=1\nremoteRetrieval=1\npassword=321\nvoiceNotify=1\npagerNumber=555\n"
              "pagerDisplay=42\nstartAfter=3\npagerPrefix=#\npagerSuffix=#\npagerDelimiter=\npagerDelay=12\n"
              "delimiterFirst=0\nlocalFaxNumber=555 1234\nfaxForwarding=1\ntargetFaxNumber=555 9876\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStdout();
    EXPECT_EQ(RunConfigCommand({"rings=6", "pagerNumber=777"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Modem setup completes.\n");
    // All three slots are re-sent as AT&Z<slot>=<string>, byte for byte, apart from the changed
    // fields.
    EXPECT_EQ(StoreCommands(*bench.Modem(1)),
              (std::vector<std::string>{"AT&Z1=555 1234,1,555 9876", "AT&Z2=777,,,,,,#42#,", "AT&Z3=321,1,1,6,3,1,0,12,#,#,"}));
}

// There are three listing layouts, with and without "&Z"; the last also runs with echo off.
// ListingStyleName names each instance.
INSTANTIATE_TEST_SUITE_P(Listings, ConfigCommandLayouts,
                         testing::Values(ModemOptions{.listingLayout = ListingLayout::OnePerLine, .listingWithZ = true},
                                         ModemOptions{.listingLayout = ListingLayout::TwoColumns},
                                         ModemOptions{.echo = false, .listingLayout = ListingLayout::OneLine}),
                         ListingStyleName);

// A value the listing would cut is refused before the modem is looked for.
TEST(ConfigCommand, ValueThatTheListingWouldCutIsRefusedAndNothingStored)
{
    ModemBench bench(ModemOn(1));
    testing::internal::CaptureStderr();
    // "555 1=2" holds a space, a digit and "=", so it is refused and no command reaches the modem.
    EXPECT_EQ(RunConfigCommand({"localFaxNumber=555 1=2"}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kCutByListing) + "\n");
    EXPECT_TRUE(bench.Modem(1)->Commands().empty());
}
