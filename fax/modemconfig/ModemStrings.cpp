/*
 * Builds and parses the three strings kept in the modem's slots: forwarding in slot 1, pager in
 * slot 2, parameters in slot 3. TakeListingLine picks "n=" and "&Zn=" items out of AT&V listing
 * lines into ListedSlots. ApplyListedSlots parses those into ModemSettings, and the Compose
 * functions build the strings back. Slot 3 must be applied before slot 2, because the pager parse
 * finds its parts through pagerDelay, prefix, suffix, delimiter and delimiterFirst.
 * FirstValueNotReadBack sends composed strings through the listing and the parse to find a value
 * that would not come back unchanged.
 */
#include "ModemStrings.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace {

// Leading decimal number of `text`; 0 when there is none or it does not fit.
int LeadingNumber(std::string_view text)
{
    int value = 0;
    // from_chars stops at the first non-digit, so "12x" gives 12 while " 5" and "" fail and give
    // 0. A leading '-' is accepted, and an overflow gives 0.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

std::string Limited(std::string_view text, std::size_t maximum)
{
    // substr clamps, so a shorter text comes back whole.
    return std::string(text.substr(0, maximum));
}

// Slot 1: "local,forwarding,target".
void ParseForwardingString(const std::string& text, ModemSettings& settings)
{
    // Without a comma nothing changes; with only one, just localFaxNumber is set.
    // "5550100,1,5550199" gives local "5550100", forwarding 1 and target "5550199".
    const std::size_t first = text.find(',');
    if (first == std::string::npos)
        return;
    settings.localFaxNumber = Limited(text.substr(0, first), 19);
    const std::size_t second = text.find(',', first + 1);
    if (second == std::string::npos)
        return;
    settings.faxForwarding = LeadingNumber(text.substr(first + 1, second - first - 1));
    // The target takes everything after the second comma, further commas included.
    settings.targetFaxNumber = Limited(text.substr(second + 1), 19);
}

// Slot 3: eight comma-separated fields, then prefix, suffix and delimiter, each possibly empty.
void ParseParameterString(const std::string& text, ModemSettings& settings)
{
    std::vector<std::string> fields;
    std::size_t endOfEighth = 0;
    // Runs of commas are skipped, so empty fields are not counted among the eight: "583,,0" yields
    // "583" then "0".
    std::size_t start = text.find_first_not_of(',');
    while (start != std::string::npos && fields.size() < 8) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        fields.push_back(text.substr(start, end - start));
        endOfEighth = end;
        start = text.find_first_not_of(',', end);
    }
    // With fewer than eight non-empty fields, every setting is left as it was.
    if (fields.size() < 8)
        return;
    settings.password = Limited(fields[0], 3);
    settings.remoteRetrieval = LeadingNumber(fields[1]);
    settings.voiceNotify = LeadingNumber(fields[2]);
    settings.rings = LeadingNumber(fields[3]);
    settings.startAfter = LeadingNumber(fields[4]);
    settings.tollSaver = LeadingNumber(fields[5]);
    settings.delimiterFirst = LeadingNumber(fields[6]);
    settings.pagerDelay = LeadingNumber(fields[7]);
    // endOfEighth is the comma after the eighth field, or text.size() when that field ends the
    // text.
    if (endOfEighth >= text.size())
        return;
    // Prefix and suffix are one character each, and an empty one is a comma right at position.
    // "...,12,,,*" gives empty prefix and suffix and delimiter "*".
    std::size_t position = endOfEighth + 1;
    const auto takeOneCharacter = [&](std::string& field) {
        field = position < text.size() && text[position] != ',' ? std::string(1, text[position++]) : "";
        ++position; // the comma behind it
    };
    takeOneCharacter(settings.pagerPrefix);
    takeOneCharacter(settings.pagerSuffix);
    const std::string_view rest = position < text.size() ? std::string_view(text).substr(position) : "";
    // The delimiter is what follows up to the next comma, cut to 14 characters.
    settings.pagerDelimiter = Limited(rest.substr(0, rest.find(',')), 14);
}

// Slot 2: number, pause commas and prefix, then display and delimiter in their order, suffix, comma.
void ParsePagerString(const std::string& text, ModemSettings& settings)
{
    // With pagerDelay 12 and prefix "#", the pattern is ",,,,,,#" (six commas), which is why slot
    // 3 must be parsed first.
    const std::string pattern = std::string(PauseCommaCount(settings.pagerDelay), ',') + settings.pagerPrefix;
    const std::size_t found = text.find(pattern);
    if (found == std::string::npos)
        return;
    settings.pagerNumber = Limited(text.substr(0, found), 15);
    std::size_t displayStart = found + pattern.size();
    // A leading delimiter is stepped over by its length alone; its characters are not compared.
    if (settings.delimiterFirst == 1)
        displayStart += settings.pagerDelimiter.size();
    if (displayStart > text.size())
        return;
    // With the delimiter after the display, "5550100,,,,,,#123*#," (delimiter "*", suffix "#")
    // gives display "123", ending where "*#," begins.
    const std::string endPattern =
        (settings.delimiterFirst == 0 ? settings.pagerDelimiter : "") + settings.pagerSuffix + ",";
    const std::size_t end = text.find(endPattern, displayStart);
    if (end == std::string::npos)
        return;
    settings.pagerDisplay = Limited(text.substr(displayStart, end - displayStart), 20);
}

constexpr std::string_view kListingBlanks = " \t";

// The length of the listing item's head ("1=" or "&Z1=") that starts at `position`, or 0.
std::size_t ItemHeadLength(std::string_view line, std::size_t position)
{
    // A head counts only at the line start or after a space or tab, so "x1=" inside a value starts
    // no item.
    if (position > 0 && kListingBlanks.find(line[position - 1]) == std::string_view::npos)
        return 0;
    // Only one digit may precede '=', so "12=" is no head; the length returned is 2 or 4.
    const std::size_t digit = line.substr(position, 2) == "&Z" ? position + 2 : position;
    if (digit + 1 >= line.size() || line[digit] < '0' || line[digit] > '9' || line[digit + 1] != '=')
        return 0;
    return digit + 2 - position;
}

// Where the first item at or after `position` starts; npos when none does.
std::size_t NextItem(std::string_view line, std::size_t position)
{
    for (; position < line.size(); ++position)
        if (ItemHeadLength(line, position) != 0)
            return position;
    return std::string_view::npos;
}

std::optional<std::string>* ListedSlot(char digit, ListedSlots& slots)
{
    switch (digit) {
    case '1':
        return &slots.forwarding;
    case '2':
        return &slots.pager;
    case '3':
        return &slots.parameters;
    default:
        return nullptr; // other stored numbers of the modem
    }
}

} // namespace

// Rounds half the delay up: 12 gives 6, 13 gives 7, 100 would give 50 and is held to 32; zero or
// less gives none.
int PauseCommaCount(int pagerDelay)
{
    // A delay read back from the modem can be anything; no stored string holds more than 31.
    constexpr int MOST_PAUSES = 32;
    return pagerDelay <= 0 ? 0 : std::min(pagerDelay / 2 + pagerDelay % 2, MOST_PAUSES);
}

std::string ComposePagerString(const std::string& number, const std::string& display,
                               const ModemSettings& settings)
{
    // With delimiterFirst 1 the delimiter goes before the display, otherwise after it. The closing
    // comma is what ParsePagerString looks for to find the end.
    const bool delimiterFirst = settings.delimiterFirst == 1;
    return number + std::string(PauseCommaCount(settings.pagerDelay), ',') + settings.pagerPrefix
        + (delimiterFirst ? settings.pagerDelimiter + display : display + settings.pagerDelimiter)
        + settings.pagerSuffix + ",";
}

std::string ComposeForwardingString(const ModemSettings& settings)
{
    return settings.localFaxNumber + "," + std::to_string(settings.faxForwarding) + "," + settings.targetFaxNumber;
}

std::string ComposeParameterString(const ModemSettings& settings)
{
    // The password and the seven numbers make the eight fields ParseParameterString reads, in the
    // same order, followed by prefix, suffix and delimiter.
    std::string text = settings.password;
    for (int value : {settings.remoteRetrieval, settings.voiceNotify, settings.rings, settings.startAfter,
                      settings.tollSaver, settings.delimiterFirst, settings.pagerDelay})
        text += "," + std::to_string(value);
    return text + "," + settings.pagerPrefix + "," + settings.pagerSuffix + "," + settings.pagerDelimiter;
}

void TakeListingLine(std::string_view line, ListedSlots& slots)
{
    // Each item's text runs up to the next head or the line end, so one line can hold several
    // items. "1=a,0,b 2=x" gives slot 1 "a,0,b" and slot 2 "x".
    std::size_t head = NextItem(line, 0);
    while (head != std::string_view::npos) {
        const std::size_t text = head + ItemHeadLength(line, head);
        const std::size_t next = NextItem(line, text);
        const std::string_view item = line.substr(text, next == std::string_view::npos ? line.npos : next - text);
        // Both head forms end in the slot digit and '=', so text - 2 is the digit.
        std::optional<std::string>* slot = ListedSlot(line[text - 2], slots);
        // Digits other than 1 to 3 are dropped, and a later item for the same slot replaces an
        // earlier one.
        if (slot != nullptr)
            *slot = std::string(item.substr(0, item.find_last_not_of(kListingBlanks) + 1));
        head = next;
    }
}

// True when the listing would start another item inside the text and cut it short, as in "abc
// 2=x".
bool CutByListing(std::string_view text)
{
    // The text follows its item's "=", so its first character starts no item.
    return text.size() > 1 && NextItem(text, 1) != std::string_view::npos;
}

void ApplyListedSlots(const ListedSlots& slots, ModemSettings& settings)
{
    // Forwarding, then parameters, then pager; the pager parse needs the values slot 3 sets.
    if (slots.forwarding)
        ParseForwardingString(*slots.forwarding, settings);
    if (slots.parameters)
        ParseParameterString(*slots.parameters, settings);
    if (slots.pager)
        ParsePagerString(*slots.pager, settings);
}

std::string FirstValueNotReadBack(const ModemSettings& settings, const std::string& number,
                                  const std::string& display)
{
    // The values to compare against are the settings with the given pager number and display put
    // in.
    ModemSettings expected = settings;
    expected.pagerNumber = number;
    expected.pagerDisplay = display;
    // Listed side by side on one line, the layout in which an item's text ends soonest.
    ListedSlots slots;
    TakeListingLine("1=" + ComposeForwardingString(expected) + " 2=" + ComposePagerString(number, display, expected)
                        + " 3=" + ComposeParameterString(expected),
                    slots);
    // Values no parse can produce, so a value the parse leaves alone shows as different.
    ModemSettings read;
    for (int ModemSettings::*field : {&ModemSettings::rings, &ModemSettings::tollSaver, &ModemSettings::remoteRetrieval,
                                       &ModemSettings::voiceNotify, &ModemSettings::startAfter,
                                       &ModemSettings::pagerDelay, &ModemSettings::delimiterFirst,
                                       &ModemSettings::faxForwarding})
        read.*field = -1;
    for (std::string ModemSettings::*field :
         {&ModemSettings::password, &ModemSettings::pagerNumber, &ModemSettings::pagerDisplay,
          &ModemSettings::pagerPrefix, &ModemSettings::pagerSuffix, &ModemSettings::pagerDelimiter,
          &ModemSettings::localFaxNumber, &ModemSettings::targetFaxNumber})
        read.*field = "\x01";
    ApplyListedSlots(slots, read);

    // The first mismatch in this order is the name returned.
    const std::pair<const char*, bool> values[] = {
        {"rings", read.rings == expected.rings},
        {"tollSaver", read.tollSaver == expected.tollSaver},
        {"remoteRetrieval", read.remoteRetrieval == expected.remoteRetrieval},
        {"password", read.password == expected.password},
        {"voiceNotify", read.voiceNotify == expected.voiceNotify},
        {"pagerNumber", read.pagerNumber == expected.pagerNumber},
        {"pagerDisplay", read.pagerDisplay == expected.pagerDisplay},
        {"startAfter", read.startAfter == expected.startAfter},
        {"pagerPrefix", read.pagerPrefix == expected.pagerPrefix},
        {"pagerSuffix", read.pagerSuffix == expected.pagerSuffix},
        {"pagerDelimiter", read.pagerDelimiter == expected.pagerDelimiter},
        {"pagerDelay", read.pagerDelay == expected.pagerDelay},
        {"delimiterFirst", read.delimiterFirst == expected.delimiterFirst},
        {"localFaxNumber", read.localFaxNumber == expected.localFaxNumber},
        {"faxForwarding", read.faxForwarding == expected.faxForwarding},
        {"targetFaxNumber", read.targetFaxNumber == expected.targetFaxNumber},
    };
    for (const auto& [name, same] : values)
        if (!same)
            return name;
    // Empty when every value comes back unchanged.
    return {};
}
