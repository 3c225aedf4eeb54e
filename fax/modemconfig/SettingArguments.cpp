/*
 * Turns the command line into modem settings and back. The namedSettings table ties each argument
 * name to one ModemSettings member, through a pointer to either an int or a string member, and to
 * the dialog and control that edit it. FormatSettings walks the table to print one line per
 * setting. ApplySettingArguments fills a name-to-text map from the current settings and lays the
 * arguments read by ReadArguments over it. It then hands the texts to the dialogs' own Accept
 * functions, pager and forwarding first and dialog 101 last, so every value passes those checks
 * before the pager string is composed.
 */
#include "SettingArguments.h"

#include "Dialogs.h"
#include "ModemStrings.h"
#include "SetupChecks.h"
#include "StringTable.h"
#include "TextSafety.h"

#include <map>
#include <set>

namespace {

// A setting as the command line names it, the dialog that edits it and its control there.
struct NamedSetting {
    const char* name;
    int dialog; // 0: no dialog shows it
    int control;
    // Each table entry sets exactly one of number and text; ValueText reads text when it is set
    // and number otherwise.
    int ModemSettings::*number;
    std::string ModemSettings::*text;
    bool isFlag;
};

// Table order is the order FormatSettings prints. delimiterFirst has dialog 0, so InputLimit gives
// it 0 and only its 0-or-1 rule applies.
const NamedSetting namedSettings[] = {
    {"rings", IDD_SETUP, IDC_RINGS, &ModemSettings::rings, nullptr, false},
    {"tollSaver", IDD_SETUP, IDC_TOLL_SAVER, &ModemSettings::tollSaver, nullptr, true},
    {"remoteRetrieval", IDD_SETUP, IDC_REMOTE_RETRIEVAL, &ModemSettings::remoteRetrieval, nullptr, true},
    {"password", IDD_SETUP, IDC_PASSWORD, nullptr, &ModemSettings::password, false},
    {"voiceNotify", IDD_SETUP, IDC_VOICE_NOTIFY, &ModemSettings::voiceNotify, nullptr, true},
    {"pagerNumber", IDD_SETUP, IDC_PAGER_NUMBER, nullptr, &ModemSettings::pagerNumber, false},
    {"pagerDisplay", IDD_SETUP, IDC_PAGER_DISPLAY, nullptr, &ModemSettings::pagerDisplay, false},
    {"startAfter", IDD_SETUP, IDC_START_AFTER, &ModemSettings::startAfter, nullptr, false},
    {"pagerPrefix", IDD_PAGER, IDC_PAGER_PREFIX, nullptr, &ModemSettings::pagerPrefix, false},
    {"pagerSuffix", IDD_PAGER, IDC_PAGER_SUFFIX, nullptr, &ModemSettings::pagerSuffix, false},
    {"pagerDelimiter", IDD_PAGER, IDC_PAGER_DELIMITER, nullptr, &ModemSettings::pagerDelimiter, false},
    {"pagerDelay", IDD_PAGER, IDC_PAGER_DELAY, &ModemSettings::pagerDelay, nullptr, false},
    {"delimiterFirst", 0, 0, &ModemSettings::delimiterFirst, nullptr, true},
    {"localFaxNumber", IDD_FAX_FORWARD, IDC_LOCAL_FAX_NUMBER, nullptr, &ModemSettings::localFaxNumber, false},
    {"faxForwarding", IDD_FAX_FORWARD, IDC_ENABLE_FORWARDING, &ModemSettings::faxForwarding, nullptr, true},
    {"targetFaxNumber", IDD_FAX_FORWARD, IDC_TARGET_FAX_NUMBER, nullptr, &ModemSettings::targetFaxNumber, false},
};

// Exact, case-sensitive match by linear search; null for an unknown name.
const NamedSetting* FindSetting(const std::string& name)
{
    for (const NamedSetting& setting : namedSettings)
        if (name == setting.name)
            return &setting;
    return nullptr;
}

// Numbers come out in decimal, e.g. rings 2 gives "2".
std::string ValueText(const NamedSetting& setting, const ModemSettings& settings)
{
    return setting.text != nullptr ? settings.*setting.text : std::to_string(settings.*setting.number);
}

// The characters the dialog's edit accepts for this setting; 0 for check boxes.
int InputLimit(const NamedSetting& setting)
{
    if (setting.dialog == 0)
        return 0;
    // Loads the dialog template on every call; a control not found in it gives 0.
    for (const DialogControl& control : LoadDialogTemplate(setting.dialog).controls)
        if (control.id == setting.control)
            return control.inputLimit;
    return 0;
}

// What the user could not have typed into the dialog: a check box other than 0 or 1, a
// character that cannot go to the modem, or more characters than the edit takes. Numbers are
// left to the dialogs' own checks.
std::string RefusedValue(const NamedSetting& setting, const std::string& value)
{
    const std::string name = setting.name;
    // The checks run in this order and the first failing one decides, e.g. "tollSaver=2" gives
    // "tollSaver must be 0 or 1.".
    if (setting.isFlag && value != "0" && value != "1")
        return name + " must be 0 or 1.";
    if (!IsModemText(value))
        return name + ": " + LoadResString(IDS_UNPRINTABLE_VALUE);
    const int limit = InputLimit(setting);
    // Only text settings are length-checked; a number's text only has to be printable here.
    if (setting.text != nullptr && static_cast<int>(value.size()) > limit)
        return name + " is too long (at most " + std::to_string(limit) + ").";
    return {};
}

// Puts each "NAME=VALUE" argument into `values` and notes the dialog that edits it.
bool ReadArguments(const QStringList& arguments, std::map<std::string, std::string>& values,
                   std::set<int>& namedDialogs, std::string& error)
{
    for (const QString& argument : arguments) {
        const std::string text = argument.toUtf8().toStdString();
        const std::size_t equals = text.find('=');
        // The name is everything before the first "=" and the value is the rest, so a value may
        // itself hold "=". An argument with no "=" reports its whole text as the unknown name.
        const NamedSetting* setting = equals == std::string::npos ? nullptr : FindSetting(text.substr(0, equals));
        if (setting == nullptr) {
            error = "Unknown setting: " + text.substr(0, equals);
            return false;
        }
        const std::string value = text.substr(equals + 1);
        // The first refused argument stops the loop, with values and namedDialogs already partly
        // filled.
        error = RefusedValue(*setting, value);
        if (!error.empty())
            return false;
        // A setting named twice keeps its last value.
        values[setting->name] = value;
        // delimiterFirst inserts 0 here, a dialog number that ApplySettingArguments never looks
        // for.
        namedDialogs.insert(setting->dialog);
    }
    return true;
}

bool IsSet(const std::map<std::string, std::string>& values, const char* name)
{
    const auto value = values.find(name);
    // Only the exact text "1" counts as set; a missing name, "0" or any other text counts as
    // clear.
    return value != values.end() && value->second == "1";
}

bool Fails(const CheckResult& result, std::string& error)
{
    // Only the message is used; the failure's focus control is dropped.
    if (result)
        error = LoadResString(result->message);
    return result.has_value();
}

} // namespace

std::string FormatSettings(const ModemSettings& settings)
{
    std::string lines;
    // One line per table entry, e.g. "rings=2\n", with the value passed through WithoutControls
    // before printing.
    for (const NamedSetting& setting : namedSettings)
        lines += std::string(setting.name) + "="
            + WithoutControls(QString::fromStdString(ValueText(setting, settings))).toStdString() + "\n";
    return lines;
}

bool ApplySettingArguments(const QStringList& arguments, ModemSettings& settings, std::string& pagerString,
                           std::string& error)
{
    std::map<std::string, std::string> values;
    // The map starts as the current settings in text form, so a setting not named on the command
    // line is checked again with its present value.
    for (const NamedSetting& setting : namedSettings)
        values[setting.name] = ValueText(setting, settings);
    std::set<int> namedDialogs;
    if (!ReadArguments(arguments, values, namedDialogs, error))
        return false;
    // The sub-dialogs' values first, as their dialogs are accepted before dialog 101.
    if (namedDialogs.contains(IDD_PAGER)) {
        // These checks run only when some pager setting is named. They reset delimiterFirst to 0,
        // so the delimiterFirst line below must come after them; it takes the value back from the
        // map, which holds the pre-check value or the argument.
        const PagerFields pager{values["pagerPrefix"], values["pagerSuffix"], values["pagerDelimiter"],
                                values["pagerDelay"]};
        // A failure here or later returns with the values of the checks passed so far already
        // written into settings.
        if (Fails(AcceptPagerFields(pager, settings), error))
            return false;
    }
    // The order of delimiter and display stays as read back unless it is named.
    settings.delimiterFirst = IsSet(values, "delimiterFirst") ? 1 : 0;
    if (namedDialogs.contains(IDD_FAX_FORWARD)) {
        // Forwarding checks likewise run only when one of its three settings is named.
        const ForwardingFields forwarding{values["localFaxNumber"], values["targetFaxNumber"],
                                          IsSet(values, "faxForwarding")};
        if (Fails(AcceptForwardingFields(forwarding, settings), error))
            return false;
    }
    // Dialog 101's checks always run, last, and they also cover the texts the three composed
    // strings carry.
    SetupFields setup{values["rings"], values["password"], values["startAfter"], values["pagerNumber"],
                      values["pagerDisplay"]};
    setup.tollSaver = IsSet(values, "tollSaver");
    setup.remoteRetrieval = IsSet(values, "remoteRetrieval");
    setup.voiceNotify = IsSet(values, "voiceNotify");
    if (Fails(AcceptSetupFields(setup, settings), error))
        return false;
    // The pager string uses the number and display as given, not upper-cased, together with the
    // settings just accepted.
    pagerString = ComposePagerString(values["pagerNumber"], values["pagerDisplay"], settings);
    return true;
}
