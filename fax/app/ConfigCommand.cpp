#include "ConfigCommand.h"

#include "ModemSetup.h"
#include "ModemStrings.h"
#include "SettingArguments.h"
#include "StringTable.h"

#include <cstdio>

int RunConfigCommand(const QStringList& arguments)
{
    ModemSettings& settings = TheModemSettings();
    ResetDialogDefaults(settings);
    std::string pagerString;
    std::string error;
    // The values are checked once before the modem is looked for, against the defaults, so a
    // wrong value is told as such; and again against what the modem holds.
    ModemSettings trial = settings;
    if (!arguments.isEmpty() && !ApplySettingArguments(arguments, trial, pagerString, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    CComPort port;
    const Detection detection = DetectModem(port, settings, {});
    if (detection.port < 0) {
        std::fprintf(stderr, "%s%s\n", LoadResString(IDS_SETUP_NO_MODEM), port.Failures().c_str());
        return 1;
    }
    if (!detection.listingWhole)
        std::fprintf(stderr, "%s\n", LoadResString(IDS_LISTING_INCOMPLETE));
    if (arguments.isEmpty()) {
        std::printf("port=COM%d\n%s", detection.port, FormatSettings(settings).c_str());
        return detection.listingWhole ? 0 : 1;
    }
    // Storing over a configuration that was not read whole would replace the owner's values
    // with defaults.
    if (!detection.listingWhole) {
        std::fputs("Nothing was stored.\n", stderr);
        return 1;
    }
    if (!ApplySettingArguments(arguments, settings, pagerString, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const SetupResult result =
        SendSetup(port, ComposeForwardingString(settings), pagerString, ComposeParameterString(settings));
    std::fprintf(result == SetupResult::Stored ? stdout : stderr, "%s\n", LoadResString(SetupResultMessage(result)));
    return result == SetupResult::Stored ? 0 : 1;
}
