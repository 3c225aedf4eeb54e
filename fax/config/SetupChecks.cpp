/*
 * Validates the values typed in the setup, pager and forwarding dialogs and copies them into
 * ModemSettings. Each Accept function tests its fields in a fixed order and returns the first
 * CheckFailure, which names a message and the control it concerns. It returns nullopt when all
 * pass, and the fields it owns are then stored. Numbers go through ReadFieldNumber, which needs
 * the whole text to be an integer.
 */
#include "SetupChecks.h"

#include "Dialogs.h"
#include "SetupStrings.h"
#include "StringTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

// Longest composed string accepted, in characters.
constexpr std::size_t MAX_STORED_STRING = 31;

// value changes only on success. An empty text reads as 0, so it fails any range starting above 0,
// e.g. rings 1 to 9.
bool ReadNumberInRange(const std::string& text, int low, int high, int& value)
{
    int number = 0;
    if (!ReadFieldNumber(text, number) || number < low || number > high)
        return false;
    value = number;
    return true;
}

std::string UpperCased(std::string text)
{
    // Each char goes through unsigned char, so bytes above 127 do not reach toupper as negative
    // values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool OnlyDialCharacters(const std::string& upperCased)
{
    // Expects upper-cased text, so a lowercase letter passes when its capital is in DIAL_CHARS.
    return upperCased.find_first_not_of(DIAL_CHARS) == std::string::npos;
}

bool IsThreeDigits(const std::string& text)
{
    return text.size() == 3 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool HasComma(const std::string& text)
{
    return text.find(',') != std::string::npos;
}

} // namespace

// Empty counts as 0. Otherwise the digits must fill the whole text: "12" gives 12, while "12a", "
// 5" and "+5" fail, and a number too big for int fails with result_out_of_range.
bool ReadFieldNumber(const std::string& text, int& value)
{
    if (text.empty()) {
        value = 0;
        return true;
    }
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && end == last;
}

CheckResult AcceptSetupFields(const SetupFields& fields, ModemSettings& settings)
{
    if (!ReadNumberInRange(fields.rings, 1, 9, settings.rings))
        return CheckFailure{IDS_BAD_RINGS, IDC_RINGS};
    if (fields.password.size() != 3)
        return CheckFailure{IDS_BAD_PASSWORD, IDC_PASSWORD};
    settings.password = fields.password;
    if (!IsThreeDigits(fields.password))
        return CheckFailure{IDS_BAD_PASSWORD, IDC_PASSWORD};
    if (!ReadNumberInRange(fields.startAfter, 1, 9, settings.startAfter))
        return CheckFailure{IDS_BAD_START_AFTER, IDC_START_AFTER};
    const std::string number = UpperCased(fields.pagerNumber);
    if (!OnlyDialCharacters(number))
        return CheckFailure{IDS_PAGER_ILLEGAL_CHARS, IDC_PAGER_NUMBER};
    const std::string display = UpperCased(fields.pagerDisplay);
    if (!OnlyDialCharacters(display))
        return CheckFailure{IDS_PAGER_ILLEGAL_CHARS, IDC_PAGER_DISPLAY};
    // Measured with the upper-cased number and display, the same values that are stored below.
    if (ComposePagerString(number, display, settings).size() > MAX_STORED_STRING)
        return CheckFailure{IDS_SETUP_STRING_TOO_LONG, IDC_PAGER_DISPLAY};
    settings.tollSaver = fields.tollSaver;
    settings.remoteRetrieval = fields.remoteRetrieval;
    settings.voiceNotify = fields.voiceNotify;
    settings.pagerNumber = number;
    settings.pagerDisplay = display;
    return std::nullopt;
}

CheckResult AcceptPagerFields(const PagerFields& fields, ModemSettings& settings)
{
    // The delay must be 2 to 20; an empty field reads as 0 and is refused.
    int delay = 0;
    if (!ReadNumberInRange(fields.delay, 2, 20, delay))
        return CheckFailure{IDS_BAD_PAGER_DELAY, IDC_PAGER_DELAY};
    // A comma would split these apart from the parameter string when it is read back.
    if (HasComma(fields.prefix))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_PAGER_PREFIX};
    if (HasComma(fields.suffix))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_PAGER_SUFFIX};
    if (HasComma(fields.delimiter))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_PAGER_DELIMITER};
    settings.pagerDelay = delay;
    settings.delimiterFirst = 0;
    settings.pagerPrefix = fields.prefix;
    settings.pagerSuffix = fields.suffix;
    settings.pagerDelimiter = fields.delimiter;
    return std::nullopt;
}

CheckResult AcceptForwardingFields(const ForwardingFields& fields, ModemSettings& settings)
{
    if (HasComma(fields.localFaxNumber))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_LOCAL_FAX_NUMBER};
    // The two numbers plus 3 must fit in 31: 12 + 16 + 3 = 31 passes, while 12 + 17 + 3 = 32 is
    // refused.
    if (fields.localFaxNumber.size() + fields.targetFaxNumber.size() + 3 > MAX_STORED_STRING)
        return CheckFailure{IDS_FORWARDING_TOO_LONG, IDC_LOCAL_FAX_NUMBER};
    settings.faxForwarding = fields.faxForwarding;
    settings.localFaxNumber = fields.localFaxNumber;
    settings.targetFaxNumber = fields.targetFaxNumber;
    return std::nullopt;
}
