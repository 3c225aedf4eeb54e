// Every configuration that the checks accept (the same checks for the dialogs and for
// "fax config"), composed, stored in the emulated modem with AT&Z, listed with AT&V in each
// layout that modems print and read back, is identical to what was accepted. The values are
// generated from the check rules, boundary lengths and the characters that the strings'
// separators and the listing's items could confuse included.
#include "ModemBench.h"
#include "ModemDialogue.h"
#include "ModemStrings.h"
#include "ReplyScan.h"
#include "SettingArguments.h"

#include <gtest/gtest.h>

namespace {

using Arguments = std::vector<std::pair<std::string, std::string>>;

// The settings as the modem gives them back after storing the three strings.
ModemSettings StoreAndReadBack(const ModemOptions& listingStyle, const ModemSettings& accepted,
                               const std::string& pagerString)
{
    ModemDialogue modem(std::vector<EmulatedCall>{}, listingStyle);
    for (const std::string& command : {"AT&Z1=" + ComposeForwardingString(accepted), "AT&Z2=" + pagerString,
                                       "AT&Z3=" + ComposeParameterString(accepted)})
        EXPECT_NE(modem.Receive(command + "\r").find("OK"), std::string::npos) << command;
    ListedSlots listed;
    ReplyScanner listing({"OK"}, [&listed](std::string_view line) { TakeListingLine(line, listed); });
    listed.ended = listing.Take(modem.Receive("AT&V\r")) == 0;
    EXPECT_TRUE(listed.Whole());
    ModemSettings read;
    ApplyListedSlots(listed, read);
    return read;
}

class RoundTrip : public testing::TestWithParam<ModemOptions> {
protected:
    // Runs one configuration; false when the checks refuse it.
    bool Check(const Arguments& arguments)
    {
        QStringList list;
        std::string description;
        for (const auto& [name, value] : arguments) {
            list << QString::fromStdString(name + "=" + value);
            description += name + "=[" + value + "] ";
        }
        ModemSettings accepted;
        std::string pagerString;
        std::string error;
        if (!ApplySettingArguments(list, accepted, pagerString, error))
            return false;
        // The pager string carries the number and display as given, not upper-cased.
        for (const auto& [name, value] : arguments) {
            if (name == "pagerNumber")
                accepted.pagerNumber = value;
            if (name == "pagerDisplay")
                accepted.pagerDisplay = value;
        }
        const ModemSettings read = StoreAndReadBack(GetParam(), accepted, pagerString);
        EXPECT_EQ(FormatSettings(read), FormatSettings(accepted)) << description;
        ++accepted_;
        return true;
    }

    int accepted_ = 0;
};

const Arguments kBase = {{"rings", "2"}, {"password", "583"}, {"startAfter", "1"}, {"tollSaver", "0"},
                         {"remoteRetrieval", "0"}, {"voiceNotify", "0"}, {"pagerNumber", "555"},
                         {"pagerDisplay", "42"}, {"pagerPrefix", "#"}, {"pagerSuffix", "#"},
                         {"pagerDelimiter", ""}, {"pagerDelay", "12"}, {"delimiterFirst", "0"},
                         {"localFaxNumber", "5551234"}, {"faxForwarding", "0"}, {"targetFaxNumber", "5559876"}};

Arguments With(Arguments arguments, const Arguments& changes)
{
    for (const auto& [name, value] : changes)
        for (auto& argument : arguments)
            if (argument.first == name)
                argument.second = value;
    return arguments;
}

TEST_P(RoundTrip, EveryAcceptedPagerConfigurationComesBackIdentical)
{
    int tried = 0;
    for (const char* number : {"", "5", "9p 555", "5,5", ",,,", "123456789012345", "*#ABCDLPTR!W@&-"})
        for (const char* display : {"", "42", "4 2", "4,2", "(1)-2 ", "1234567890123456789", "ABCDLPTRW@&!()- *#,"})
            for (const char* prefix : {"", "#", " ", "="})
                for (const char* suffix : {"", "#", "*"})
                    for (const char* delimiter : {"", "*", "12345", "a=b c", "#", "1 2=", "a ", "&Z 1"})
                        for (const char* first : {"0", "1"})
                            for (const char* delay : {"2", "3", "20"}) {
                                ++tried;
                                Check(With(kBase, {{"pagerNumber", number}, {"pagerDisplay", display},
                                                   {"pagerPrefix", prefix}, {"pagerSuffix", suffix},
                                                   {"pagerDelimiter", delimiter}, {"delimiterFirst", first},
                                                   {"pagerDelay", delay}}));
                            }
    EXPECT_GT(accepted_, tried / 2) << "the generated values must mostly be ones the checks accept";
}

TEST_P(RoundTrip, EveryAcceptedAnsweringAndForwardingConfigurationComesBackIdentical)
{
    int tried = 0;
    for (const char* rings : {"1", "9"})
        for (const char* password : {"000", "999"})
            for (const char* startAfter : {"1", "9"})
                for (const char* flag : {"0", "1"})
                    for (const char* local : {"", "5551234", "1234567890123456789", "a=b c", "5 &Z3=1", "9 "})
                        for (const char* target : {"", "1,2,3", "x=y z", "1234567890123456789", "x 0=", "5 "}) {
                            ++tried;
                            Check(With(kBase, {{"rings", rings}, {"password", password}, {"startAfter", startAfter},
                                               {"tollSaver", flag}, {"remoteRetrieval", flag}, {"voiceNotify", flag},
                                               {"faxForwarding", flag}, {"localFaxNumber", local},
                                               {"targetFaxNumber", target}}));
                        }
    EXPECT_GT(accepted_, tried / 2);
}

// Echo on and off alternate between the layouts; the echo of AT&V comes before the listing.
INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundTrip,
    testing::Values(ModemOptions{.echo = true, .listingLayout = ListingLayout::OnePerLine},
                    ModemOptions{.echo = false, .listingLayout = ListingLayout::OnePerLine, .listingWithZ = true},
                    ModemOptions{.echo = false, .listingLayout = ListingLayout::TwoColumns},
                    ModemOptions{.echo = true, .listingLayout = ListingLayout::TwoColumns, .listingWithZ = true},
                    ModemOptions{.echo = true, .listingLayout = ListingLayout::OneLine},
                    ModemOptions{.echo = false, .listingLayout = ListingLayout::OneLine, .listingWithZ = true}),
    ListingStyleName);

} // namespace
