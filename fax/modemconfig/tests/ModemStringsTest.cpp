// The three stored strings: composed exactly as the modem expects them, and parsed back from
// the AT&V listing without losing or shifting any value.
#include "ModemStrings.h"
#include "ReplyScan.h"

#include <gtest/gtest.h>

namespace {

// With delay 12 these values compose the pager string "555,,,,,,#42#," (six commas for twelve
// seconds) and the parameter string "583,0,0,2,1,0,0,12,#,#,", which ends in the delimiter.
ModemSettings PagerExample(int delimiterFirst, const std::string& delimiter)
{
    ModemSettings settings;
    settings.password = "583";
    settings.rings = 2;
    settings.startAfter = 1;
    settings.pagerDelay = 12;
    settings.pagerPrefix = "#";
    settings.pagerSuffix = "#";
    settings.pagerDelimiter = delimiter;
    settings.delimiterFirst = delimiterFirst;
    settings.pagerNumber = "555";
    settings.pagerDisplay = "42";
    return settings;
}

// The listing as the modem prints it: other profile text, then one line per stored string.
std::string Listing(const std::string& slot1, const std::string& slot2, const std::string& slot3)
{
    // The echoed "AT&V", the profile line and the blank lines lie around the slots, so a read-back
    // from this text shows that only the "n=" items are taken. The slot text goes in verbatim.
    return "AT&V\r\r\nACTIVE PROFILE:\r\nB1 E1 L2 M1 Q0 V1 X4 &C1 &D2\r\n\r\nSTORED STRINGS:\r\n1=" + slot1 + "\r\n2="
        + slot2 + "\r\n3=" + slot3 + "\r\n\r\nOK\r\n";
}

// The listing's lines up to its "OK", as the read-back takes them.
void ScanListing(std::string_view listing, ListedSlots& slots)
{
    // The scanner is given "OK" as its end line and hands every line before it to TakeListingLine.
    // A zero result from Take is recorded as the listing having ended, which Whole requires.
    ReplyScanner scanner({"OK"}, [&slots](std::string_view line) { TakeListingLine(line, slots); });
    // A listing with no "OK" leaves ended false.
    slots.ended = scanner.Take(listing) == 0;
}

// The settings are taken by value, so a caller can pass stale or sentinel values. This shows which
// fields the read-back overwrites and which it leaves alone.
ModemSettings ReadBackFrom(const std::string& listing, ModemSettings settings = {})
{
    ListedSlots slots;
    ScanListing(listing, slots);
    ApplyListedSlots(slots, settings);
    return settings;
}

} // namespace

// One pager example. delimiterFirst and delimiter go into the settings, and expected is the pager
// string they must compose for number "555" and display "42".
struct PagerStringCase {
    int delimiterFirst;
    std::string delimiter;
    std::string expected;
};

// gtest prints the expected string to name a failing parameter.
void PrintTo(const PagerStringCase& example, std::ostream* out)
{
    *out << example.expected;
}

class PagerStringExamples : public testing::TestWithParam<PagerStringCase> {};

TEST_P(PagerStringExamples, ComposesDelimiterOnTheRightSideOfTheDisplay)
{
    const ModemSettings settings = PagerExample(GetParam().delimiterFirst, GetParam().delimiter);
    // With delimiterFirst 1, "*" goes between the prefix and the display ("#*42#"). With 0, it
    // goes between the display and the suffix ("#42*#").
    EXPECT_EQ(ComposePagerString("555", "42", settings), GetParam().expected);
}

TEST_P(PagerStringExamples, ReadsBackTheNumberAndDisplayThatWereStored)
{
    const ModemSettings stored = PagerExample(GetParam().delimiterFirst, GetParam().delimiter);
    // Both fields start as "stale", so passing depends on the read-back writing number and display
    // from the pager string, not on the defaults.
    ModemSettings stale;
    stale.pagerNumber = "stale";
    stale.pagerDisplay = "stale";
    const ModemSettings read = ReadBackFrom(
        Listing(ComposeForwardingString(stored), GetParam().expected, ComposeParameterString(stored)), stale);
    EXPECT_EQ(read.pagerNumber, "555");
    EXPECT_EQ(read.pagerDisplay, "42");
    EXPECT_EQ(read.pagerDelimiter, GetParam().delimiter);
    EXPECT_EQ(read.delimiterFirst, GetParam().delimiterFirst);
}

INSTANTIATE_TEST_SUITE_P(Examples, PagerStringExamples,
                         testing::Values(PagerStringCase{0, "", "555,,,,,,#42#,"},
                                         PagerStringCase{1, "*", "555,,,,,,#*42#,"},
                                         PagerStringCase{0, "*", "555,,,,,,#42*#,"}));

TEST(PagerString, InsertsOnePauseCommaPerTwoSecondsRoundedUp)
{
    // The comma count is delay divided by two, rounded up. Delay 3 gives 2, 19 gives 10, and 20
    // gives 10. The rest is prefix, display, suffix and a closing comma.
    for (const auto& [delay, commas] : {std::pair{2, 1}, {3, 2}, {12, 6}, {19, 10}, {20, 10}}) {
        ModemSettings settings = PagerExample(0, "");
        settings.pagerDelay = delay;
        EXPECT_EQ(ComposePagerString("1", "2", settings), "1" + std::string(commas, ',') + "#2#,") << delay;
    }
}

TEST(PagerString, AbsurdDelayReadBackComposesABoundedString)
{
    // The slot 3 delay is the largest int and is read back unchanged. The composed string must
    // still stay under 64 characters, not grow to about a billion commas.
    const ModemSettings read = ReadBackFrom(Listing("", "555,#42#,", "583,0,0,2,1,0,0,2147483647,#,#,"));
    EXPECT_EQ(read.pagerDelay, 2147483647);
    EXPECT_LT(ComposePagerString("555", "42", read).size(), 64u);
}

TEST(ParameterString, WritesEveryValueInItsPlaceEndingInTheEmptyDelimiter)
{
    // The field order is password, remoteRetrieval, voiceNotify, rings, startAfter, tollSaver,
    // delimiterFirst, delay, prefix, suffix and delimiter. An empty delimiter leaves the string
    // ending in a comma.
    EXPECT_EQ(ComposeParameterString(PagerExample(0, "")), "583,0,0,2,1,0,0,12,#,#,");
    ModemSettings settings = PagerExample(1, "**");
    settings.remoteRetrieval = 1;
    settings.voiceNotify = 1;
    settings.rings = 9;
    settings.startAfter = 3;
    settings.tollSaver = 1;
    settings.pagerDelay = 20;
    EXPECT_EQ(ComposeParameterString(settings), "583,1,1,9,3,1,1,20,#,#,**");
}

TEST(ParameterString, ReadsBackEveryValueIntoItsOwnField)
{
    // Each value is distinct, so a field read into a neighbour's place would fail an expectation.
    const ModemSettings read = ReadBackFrom(Listing("", "", "123,1,1,9,3,1,1,20,P,S,*-*"));
    EXPECT_EQ(read.password, "123");
    EXPECT_EQ(read.remoteRetrieval, 1);
    EXPECT_EQ(read.voiceNotify, 1);
    EXPECT_EQ(read.rings, 9);
    EXPECT_EQ(read.startAfter, 3);
    EXPECT_EQ(read.tollSaver, 1);
    EXPECT_EQ(read.delimiterFirst, 1);
    EXPECT_EQ(read.pagerDelay, 20);
    EXPECT_EQ(read.pagerPrefix, "P");
    EXPECT_EQ(read.pagerSuffix, "S");
    EXPECT_EQ(read.pagerDelimiter, "*-*");
}

TEST(ParameterString, EmptyPrefixOrSuffixReadsBackEmptyNotShifted)
{
    // A present but empty field reads back empty, as in "#,,**", where the suffix is empty and the
    // delimiter stays "**". A string of only eight fields keeps the earlier "x", "y" and "z".
    for (const auto& [text, prefix, suffix, delimiter] :
         {std::tuple{"583,0,0,2,1,0,0,12,#,,**", "#", "", "**"}, {"583,0,0,2,1,0,0,12,,#,", "", "#", ""},
          {"583,0,0,2,1,0,0,12,,,", "", "", ""}, {"583,0,0,2,1,0,0,12", "x", "y", "z"}}) {
        ModemSettings before;
        before.pagerPrefix = "x";
        before.pagerSuffix = "y";
        before.pagerDelimiter = "z";
        const ModemSettings read = ReadBackFrom(Listing("", "", text), before);
        EXPECT_EQ(read.pagerPrefix, prefix) << text;
        EXPECT_EQ(read.pagerSuffix, suffix) << text;
        EXPECT_EQ(read.pagerDelimiter, delimiter) << text;
    }
}

TEST(ParameterString, FewerThanEightFieldsChangeNothing)
{
    const ModemSettings before = PagerExample(0, "");
    // Seven fields are too few for the parameter string, so not even the leading password "999" is
    // applied.
    const ModemSettings read = ReadBackFrom(Listing("", "", "999,1,1,9,3,1,1"), before);
    EXPECT_EQ(read.password, "583");
    EXPECT_EQ(read.rings, 2);
    EXPECT_EQ(read.pagerDelay, 12);
}

TEST(ForwardingString, ReadsBackOnlyThePartsThatArePresent)
{
    // A lone field changes nothing. With a trailing comma, "5551234," sets only the local number.
    // With three fields all three are set, even an empty local number as in ",0,1".
    for (const auto& [text, local, forwarding, target] :
         {std::tuple{"5551234,1,5559876", "5551234", 1, "5559876"}, {"5551234,1,", "5551234", 1, ""},
          {"5551234", "old", 0, "old"}, {"5551234,", "5551234", 0, "old"}, {",0,1", "", 0, "1"}}) {
        ModemSettings before;
        before.localFaxNumber = "old";
        before.targetFaxNumber = "old";
        const ModemSettings read = ReadBackFrom(Listing(text, "", ""), before);
        EXPECT_EQ(read.localFaxNumber, local) << text;
        EXPECT_EQ(read.faxForwarding, forwarding) << text;
        EXPECT_EQ(read.targetFaxNumber, target) << text;
    }
    // Listing and reading back a full forwarding string composes the same text again.
    EXPECT_EQ(ComposeForwardingString(ReadBackFrom(Listing("5551234,1,5559876", "", ""))), "5551234,1,5559876");
}

TEST(PagerStringReadBack, PatternMissingKeepsNumberAndDisplay)
{
    ModemSettings before = PagerExample(0, "");
    before.pagerNumber = "keep";
    before.pagerDisplay = "keep";
    // "555,#42#," has one pause comma where delay 12 composes six, so it does not fit the shape
    // the parameters describe, and number and display keep "keep".
    const ModemSettings read = ReadBackFrom(Listing("", "555,#42#,", "583,0,0,2,1,0,0,12,#,#,"), before);
    EXPECT_EQ(read.pagerNumber, "keep");
    EXPECT_EQ(read.pagerDisplay, "keep");
}

TEST(ListingScan, OkEndsTheListingAndLaterItemsReplaceEarlierOnes)
{
    ListedSlots slots;
    // When slot 1 is listed twice, the second value wins. The "2=" after "OK" is never taken.
    ScanListing("1=first\r\n1=second\r\n3=x\r\nOK\r\n2=after-ok\r\n", slots);
    EXPECT_EQ(slots.forwarding, "second");
    EXPECT_EQ(slots.parameters, "x");
    EXPECT_FALSE(slots.pager.has_value());
    EXPECT_TRUE(slots.ended);
    EXPECT_TRUE(slots.Whole()) << "the final OK and slot 3 make it whole, without slot 2";
}

// Whole means the final OK came and slot 3 was named, whatever the layout.
TEST(ListingScan, WholeOnlyWithTheFinalOkAndSlot3)
{
    // Only the case with both the final "OK" and a "3=" item counts as whole, however the items
    // are laid out. A listing with slots 1 and 2 but no slot 3 fails, and so does one with no
    // "OK".
    for (const auto& [listing, whole] : {std::pair{"1=a\r\n2=b\r\nOK\r\n", false},
                                         {"0=    1=a\r\n2=b    3=c\r\n", false},
                                         {"0=    1=a\r\n2=b    3=c\r\nOK\r\n", true},
                                         {"&Z0= &Z1= &Z2= &Z3=\r\nOK\r\n", true}}) {
        ListedSlots slots;
        ScanListing(listing, slots);
        EXPECT_EQ(slots.Whole(), whole) << listing;
    }
}

// An item stands at the line's start or behind white space, "&Z" before its digit or not, and
// runs to the next item or the line's end without the padding behind it: spaces and "=" inside
// the text stay, and a "1=" that does not follow white space is part of the text.
TEST(ListingScan, ItemsAreTakenWhereverTheyStandInTheLine)
{
    // For each layout, the three fields hold the text expected in slots 1 to 3. A nullptr means
    // the slot must not be listed at all.
    const struct {
        const char* layout;
        const char* listing;
        const char* forwarding;
        const char* pager;
        const char* parameters;
    } cases[] = {
        {"one per line", "1=5551234,1,5559876\r\n2=555 123,,#4 2#,\r\n3=583,0,0,2,1,0,0,12,#,#,1=\r\n",
         "5551234,1,5559876", "555 123,,#4 2#,", "583,0,0,2,1,0,0,12,#,#,1="},
        {"two columns",
         "TELEPHONE NUMBERS:\r\n0=                               1=5551234,1,5559876\r\n"
         "2=555,,,,,,#42#,                 3=123,1,1,4,2,0,0,12,#,#,\r\n",
         "5551234,1,5559876", "555,,,,,,#42#,", "123,1,1,4,2,0,0,12,#,#,"},
        {"two columns, &Z, tabs and empty slots", "&Z0=\t\t&Z1=\r\n&Z2=  \t &Z3=a=b c,,=\t \r\n", "", "",
         "a=b c,,="},
        {"four on one line", "0= 1=x,0, 2=5 5,,#4# 3=583,0,0,2,1,0,0,12,#,#,\r\n", "x,0,", "5 5,,#4#",
         "583,0,0,2,1,0,0,12,#,#,"},
        {"indented, behind profile text", " B1 E1 Q0 X4 &Z1=fwd S0=2 3=p\r\n", "fwd S0=2", nullptr, "p"},
        {"no item inside a word", "X1=a Y&Z2=b 3=c&Z1=d 2=e\r\n", nullptr, "e", "c&Z1=d"},
    };
    for (const auto& test : cases) {
        ListedSlots slots;
        // "OK" is appended so that every case is a finished listing.
        ScanListing(std::string(test.listing) + "OK\r\n", slots);
        // A nullptr expects the optional to be empty. Otherwise it must hold exactly the given
        // text.
        const auto expect = [&](const std::optional<std::string>& slot, const char* text, const char* name) {
            if (text == nullptr)
                EXPECT_FALSE(slot.has_value()) << test.layout << ": " << name;
            else
                EXPECT_EQ(slot, text) << test.layout << ": " << name;
        };
        expect(slots.forwarding, test.forwarding, "slot 1");
        expect(slots.pager, test.pager, "slot 2");
        expect(slots.parameters, test.parameters, "slot 3");
    }
}

TEST(ListingScan, TextWithWhiteSpaceBeforeAnItemStartWouldBeCut)
{
    // These are cut because white space is followed by an optional "&Z", one digit and "=". " 3="
    // counts too, since its leading blank comes first.
    for (const char* cut : {"a 1=b", "a 0=", "x\t9=", "a &Z2=b", " 3=", "1  2=x"})
        EXPECT_TRUE(CutByListing(cut)) << cut;
    // These are not cut because there is no white space before the item, two digits ("12"), no
    // digit ("&Z=", " =b"), a lower-case "&z", or a digit with no "=" as in "5 5 5".
    for (const char* whole : {"", "1=", "&Z1=", "a1=b", "a =b", "a 12=b", "a &Z=b", "a &z1=b", "a&Z1=b", "5 5 5"})
        EXPECT_FALSE(CutByListing(whole)) << whole;
}
