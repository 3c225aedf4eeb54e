// The exchanges with the modem on the real serial code against emulators on pseudo-terminals:
// the port search, the read-back of the stored strings and the storing of the three strings.
#include "ModemBench.h"
#include "ModemSetup.h"
#include "ModemStrings.h"
#include "StringTable.h"

#include <gtest/gtest.h>

namespace {

// Each string goes into the slot of its position, so the emulated modem starts with them stored,
// ready to be listed by AT&V: slot 1 takes the forwarding string, slot 2 the pager string and slot
// 3 the parameter string.
ModemOptions Storing(const std::string& slot1, const std::string& slot2, const std::string& slot3)
{
    ModemOptions options;
    options.storedStrings = {slot1, slot2, slot3};
    return options;
}

} // namespace

TEST(DetectModem, ModemOnCom3OnlyIsFoundAfterTryingCom1AndCom2)
{
    // The expectations below show that index i stands for COM i+1. Index 0 (COM1) is empty, index
    // 1 (COM2) answers the probe with an error, and index 2 (COM3) is the first modem that
    // answers.
    std::array<std::unique_ptr<ModemOptions>, 4> ports;
    ports[1] = std::make_unique<ModemOptions>(ModemOptions{.probeError = true});
    ports[2] = std::make_unique<ModemOptions>();
    ModemBench bench(ports);
    CComPort port;
    ModemSettings settings;
    std::vector<int> tried;
    // The callback gets each port number before it is tried, so the vector records the order of
    // the search.
    EXPECT_EQ(DetectModem(port, settings, [&](int number) { tried.push_back(number); }).port, 3);
    EXPECT_EQ(tried, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(port.IsOpen()) << "the read-back closes the port";
    // AT&V as the last command shows that the read-back listing was the final exchange on the
    // found port.
    EXPECT_EQ(bench.Modem(3)->Commands().back(), "AT&V");
}

TEST(DetectModem, FirstOfTwoModemsIsUsedAndTheSecondLeftAlone)
{
    std::array<std::unique_ptr<ModemOptions>, 4> ports;
    ports[1] = std::make_unique<ModemOptions>();
    ports[3] = std::make_unique<ModemOptions>();
    ModemBench bench(ports);
    CComPort port;
    ModemSettings settings;
    // Ports 2 and 4 both hold working modems, but the search stops at the first one that answers.
    // COM4 must therefore never see a single command.
    EXPECT_EQ(DetectModem(port, settings, {}).port, 2);
    EXPECT_TRUE(bench.Modem(4)->Commands().empty());
}

TEST(DetectModem, NoAnsweringModemLeavesSettingsAlone)
{
    // The only modem errors on the probe, so its stored "1,1,1" is never listed. The detection
    // returns -1, localFaxNumber stays "kept" and the port ends up closed.
    ModemBench bench(ModemOn(1, ModemOptions{.probeError = true, .storedStrings = {"1,1,1", "", ""}}));
    CComPort port;
    ModemSettings settings;
    settings.localFaxNumber = "kept";
    EXPECT_EQ(DetectModem(port, settings, {}).port, -1);
    EXPECT_EQ(settings.localFaxNumber, "kept");
    EXPECT_FALSE(port.IsOpen());
}

TEST(ReadBack, PagerExamplesComeBackWithDelimiterFirstAndLast)
{
    // The three pager strings differ only in where the delimiter sits. In "#*42#" it comes before
    // the display, so delimiterFirst is 1 and the seventh parameter field is 1. In "42*#" it
    // follows the display and the flag is 0. With no delimiter, the parameter string ends in an
    // empty field.
    for (const auto& [slot2, slot3, delimiter, first] :
         {std::tuple{"555,,,,,,#*42#,", "583,0,1,2,1,0,1,12,#,#,*", "*", 1},
          {"555,,,,,,#42*#,", "583,0,1,2,1,0,0,12,#,#,*", "*", 0},
          {"555,,,,,,#42#,", "583,0,1,2,1,0,0,12,#,#,", "", 0}}) {
        ModemBench bench(ModemOn(1, Storing("5551234,1,5559876", slot2, slot3)));
        CComPort port;
        ModemSettings settings;
        ASSERT_EQ(DetectModem(port, settings, {}).port, 1);
        EXPECT_EQ(settings.pagerNumber, "555") << slot2;
        EXPECT_EQ(settings.pagerDisplay, "42") << slot2;
        EXPECT_EQ(settings.pagerDelimiter, delimiter) << slot2;
        EXPECT_EQ(settings.delimiterFirst, first) << slot2;
        EXPECT_EQ(settings.voiceNotify, 1);
        EXPECT_EQ(settings.localFaxNumber, "5551234");
        EXPECT_EQ(settings.faxForwarding, 1);
        EXPECT_EQ(settings.targetFaxNumber, "5559876");
        // Composing again from the read-back settings must give the stored text back byte for
        // byte. Delay 12 gives the six pause commas.
        EXPECT_EQ(ComposePagerString(settings.pagerNumber, settings.pagerDisplay, settings), slot2);
        EXPECT_EQ(ComposeParameterString(settings), slot3);
    }
}

TEST(SendSetup, StoresTheThreeStringsInOrderAsGiven)
{
    ModemBench bench(ModemOn(2));
    CComPort port;
    // The three strings are passed as already composed. Slot 2 here starts with "9p", which
    // SendSetup stores without any change.
    EXPECT_EQ(SendSetup(port, "5551234,1,5559876", "9p555,,,,,,#42#,", "583,0,1,2,1,0,0,12,#,#,"),
              SetupResult::Stored);
    // Each store is "AT&Z" with the slot digit, "=" and the text, sent in slot order 1, 2, 3.
    EXPECT_EQ(StoreCommands(*bench.Modem(2)), (std::vector<std::string>{"AT&Z1=5551234,1,5559876",
                                                                        "AT&Z2=9p555,,,,,,#42#,",
                                                                        "AT&Z3=583,0,1,2,1,0,0,12,#,#,"}));
    EXPECT_EQ(bench.Modem(2)->StoredString(2), "9p555,,,,,,#42#,");
    EXPECT_FALSE(port.IsOpen());
}

TEST(SendSetup, RefusedSlotStopsTheSlotsAfterIt)
{
    // The modem refuses the store of slot n. The refused command is still sent, but none after it,
    // so the count of store commands equals n. The port is closed after a refusal as well.
    for (int refused : {1, 2, 3}) {
        ModemBench bench(ModemOn(1, ModemOptions{.refusedSlot = refused}));
        CComPort port;
        EXPECT_EQ(SendSetup(port, "a,0,b", "c", "d"), SetupResult::Refused) << refused;
        EXPECT_EQ(StoreCommands(*bench.Modem(1)).size(), static_cast<size_t>(refused));
        EXPECT_FALSE(port.IsOpen());
    }
}

TEST(SendSetup, NoPortAnsweringIsToldApartFromARefusal)
{
    // With no emulated modem on any port, SendSetup reports NoModem. Each result maps to its own
    // string resource, so a user sees a different message for a busy port than for a refused
    // store.
    ModemBench bench({});
    CComPort port;
    const SetupResult result = SendSetup(port, "a,0,b", "c", "d");
    EXPECT_EQ(result, SetupResult::NoModem);
    EXPECT_STREQ(LoadResString(SetupResultMessage(result)), "Modem may be in use by other applications.");
    EXPECT_STREQ(LoadResString(SetupResultMessage(SetupResult::Refused)), "Setup fails. Check the modem.");
    EXPECT_STREQ(LoadResString(SetupResultMessage(SetupResult::Stored)), "Modem setup completes.");
}
