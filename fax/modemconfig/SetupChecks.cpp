/*
 * Runs the acceptance checks of dialogs 101, 102 and 104 on their fields as typed. Each Accept
 * function tries its rules in order and returns the first failure, as a message string number and
 * a control to focus, or else writes the values into ModemSettings and returns nothing.
 * AcceptSetupFields builds a full candidate copy. Beyond its own fields, it checks the other
 * dialogs' stored texts and that all three composed strings would read back unchanged from the
 * modem's listing.
 */
#include "SetupChecks.h"

#include "Dialogs.h"
#include "ModemStrings.h"
#include "StringTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>

namespace {

// The longest composed string accepted: a pager string over 31 characters fails, and so does a
// forwarding pair whose two lengths plus 3 exceed it.
constexpr std::size_t MAX_STORED_STRING = 31;

// value is written only on success. Empty text reads as 0, so it fails any range that starts at 1;
// e.g. rings "" and "10" both fail 1 to 9.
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
    // Goes through unsigned char because toupper needs a non-negative value.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool OnlyDialCharacters(const std::string& upperCased)
{
    // Expects upper-cased text; empty text passes.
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

// Where dialog 101 puts the focus for a setting: its own field, or the button of the dialog
// that edits it.
int FocusFor(const std::string& setting)
{
    static const std::map<std::string, int> focus = {
        {"rings", IDC_RINGS},
        {"tollSaver", IDC_TOLL_SAVER},
        {"remoteRetrieval", IDC_REMOTE_RETRIEVAL},
        {"password", IDC_PASSWORD},
        {"voiceNotify", IDC_VOICE_NOTIFY},
        {"pagerNumber", IDC_PAGER_NUMBER},
        {"pagerDisplay", IDC_PAGER_DISPLAY},
        {"startAfter", IDC_START_AFTER},
        {"localFaxNumber", IDC_FAX_FORWARDING},
        {"faxForwarding", IDC_FAX_FORWARDING},
        {"targetFaxNumber", IDC_FAX_FORWARDING},
    };
    const auto found = focus.find(setting);
    // Pager-dialog settings and any unlisted name fall to IDC_ADVANCED; the three forwarding
    // settings share the forwarding button.
    return found != focus.end() ? found->second : IDC_ADVANCED;
}

// The texts of the stored strings that no check of dialog 101 looks at.
CheckResult CheckStoredTexts(const ModemSettings& settings)
{
    // These values can come from the modem's listing without passing their own dialog's checks;
    // the first unprintable one in this order decides.
    const std::pair<const char*, const std::string*> texts[] = {
        {"pagerPrefix", &settings.pagerPrefix},       {"pagerSuffix", &settings.pagerSuffix},
        {"pagerDelimiter", &settings.pagerDelimiter}, {"localFaxNumber", &settings.localFaxNumber},
        {"targetFaxNumber", &settings.targetFaxNumber},
    };
    for (const auto& [name, text] : texts)
        if (!IsModemText(*text))
            return CheckFailure{IDS_UNPRINTABLE_VALUE, FocusFor(name)};
    return std::nullopt;
}

} // namespace

bool IsModemText(const std::string& text)
{
    // Empty text passes; any byte above 0x7E, such as part of a UTF-8 sequence, fails.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

bool ReadFieldNumber(const std::string& text, int& value)
{
    if (text.empty()) {
        value = 0;
        return true;
    }
    const char* last = text.data() + text.size();
    // from_chars takes an optional '-' but no '+' or spaces, and the whole text must be used, so
    // "12a" and " 3" fail. A number beyond int fails with result_out_of_range.
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && end == last;
}

CheckResult AcceptSetupFields(const SetupFields& fields, ModemSettings& settings)
{
    // rings, password and startAfter go into settings as each one passes, before the later checks;
    // everything else is kept only when all checks pass.
    if (!ReadNumberInRange(fields.rings, 1, 9, settings.rings))
        return CheckFailure{IDS_BAD_RINGS, IDC_RINGS};
    if (fields.password.size() != 3)
        return CheckFailure{IDS_BAD_PASSWORD, IDC_PASSWORD};
    // The length check comes first, so a three-character password that is not all digits is stored
    // in settings and then refused.
    settings.password = fields.password;
    if (!IsThreeDigits(fields.password))
        return CheckFailure{IDS_BAD_PASSWORD, IDC_PASSWORD};
    if (!ReadNumberInRange(fields.startAfter, 1, 9, settings.startAfter))
        return CheckFailure{IDS_BAD_START_AFTER, IDC_START_AFTER};
    // Number and display are checked and kept upper-cased. Upper-casing works byte by byte, so the
    // length check below gives the same result as for the typed text.
    const std::string number = UpperCased(fields.pagerNumber);
    if (!OnlyDialCharacters(number))
        return CheckFailure{IDS_PAGER_ILLEGAL_CHARS, IDC_PAGER_NUMBER};
    const std::string display = UpperCased(fields.pagerDisplay);
    if (!OnlyDialCharacters(display))
        return CheckFailure{IDS_PAGER_ILLEGAL_CHARS, IDC_PAGER_DISPLAY};
    if (ComposePagerString(number, display, settings).size() > MAX_STORED_STRING)
        return CheckFailure{IDS_SETUP_STRING_TOO_LONG, IDC_PAGER_DISPLAY};
    // The remaining checks work on a copy, so a failure leaves these values out of settings.
    ModemSettings accepted = settings;
    accepted.tollSaver = fields.tollSaver;
    accepted.remoteRetrieval = fields.remoteRetrieval;
    accepted.voiceNotify = fields.voiceNotify;
    accepted.pagerNumber = number;
    accepted.pagerDisplay = display;
    if (const CheckResult failure = CheckStoredTexts(accepted))
        return failure;
    // The pager string goes out with the number and display as typed.
    const std::string notReadBack = FirstValueNotReadBack(accepted, fields.pagerNumber, fields.pagerDisplay);
    // The returned name picks the focus through FocusFor, e.g. "pagerDelay" gives IDC_ADVANCED.
    if (!notReadBack.empty())
        return CheckFailure{IDS_NOT_READ_BACK, FocusFor(notReadBack)};
    settings = accepted;
    return std::nullopt;
}

CheckResult AcceptPagerFields(const PagerFields& fields, ModemSettings& settings)
{
    int delay = 0;
    // Delay 2 to 20; empty text reads as 0 and fails.
    if (!ReadNumberInRange(fields.delay, 2, 20, delay))
        return CheckFailure{IDS_BAD_PAGER_DELAY, IDC_PAGER_DELAY};
    if (!IsModemText(fields.prefix))
        return CheckFailure{IDS_UNPRINTABLE_VALUE, IDC_PAGER_PREFIX};
    if (!IsModemText(fields.suffix))
        return CheckFailure{IDS_UNPRINTABLE_VALUE, IDC_PAGER_SUFFIX};
    if (!IsModemText(fields.delimiter))
        return CheckFailure{IDS_UNPRINTABLE_VALUE, IDC_PAGER_DELIMITER};
    // A comma would split these apart from the parameter string when it is read back.
    if (HasComma(fields.prefix))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_PAGER_PREFIX};
    if (HasComma(fields.suffix))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_PAGER_SUFFIX};
    if (HasComma(fields.delimiter))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_PAGER_DELIMITER};
    // Of the three texts, only the delimiter is checked here against being cut by the listing.
    if (CutByListing(fields.delimiter))
        return CheckFailure{IDS_CUT_BY_LISTING, IDC_PAGER_DELIMITER};
    // Values are written only after every check has passed, and delimiterFirst goes back to 0 each
    // time.
    settings.pagerDelay = delay;
    settings.delimiterFirst = 0;
    settings.pagerPrefix = fields.prefix;
    settings.pagerSuffix = fields.suffix;
    settings.pagerDelimiter = fields.delimiter;
    return std::nullopt;
}

CheckResult AcceptForwardingFields(const ForwardingFields& fields, ModemSettings& settings)
{
    if (!IsModemText(fields.localFaxNumber))
        return CheckFailure{IDS_UNPRINTABLE_VALUE, IDC_LOCAL_FAX_NUMBER};
    if (!IsModemText(fields.targetFaxNumber))
        return CheckFailure{IDS_UNPRINTABLE_VALUE, IDC_TARGET_FAX_NUMBER};
    if (HasComma(fields.localFaxNumber))
        return CheckFailure{IDS_COMMAS_ILLEGAL, IDC_LOCAL_FAX_NUMBER};
    if (CutByListing(fields.localFaxNumber))
        return CheckFailure{IDS_CUT_BY_LISTING, IDC_LOCAL_FAX_NUMBER};
    if (CutByListing(fields.targetFaxNumber))
        return CheckFailure{IDS_CUT_BY_LISTING, IDC_TARGET_FAX_NUMBER};
    // E.g. numbers of 14 and 14 characters give 31 and pass; 15 and 14 give 32 and fail.
    if (fields.localFaxNumber.size() + fields.targetFaxNumber.size() + 3 > MAX_STORED_STRING)
        return CheckFailure{IDS_FORWARDING_TOO_LONG, IDC_LOCAL_FAX_NUMBER};
    // The bool goes into the int field as 0 or 1.
    settings.faxForwarding = fields.faxForwarding;
    settings.localFaxNumber = fields.localFaxNumber;
    settings.targetFaxNumber = fields.targetFaxNumber;
    return std::nullopt;
}
