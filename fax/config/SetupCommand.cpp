#include "SetupCommand.h"

#include "ConfigCommand.h"
#include "ModemSetup.h"
#include "SetupDlg.h"
#include "SetupStrings.h"
#include "StringTable.h"

#include <cstdio>

void RunSetupDialog(QWidget* parent)
{
    CSetupDlg setupDlg(TheModemSettings(), parent);
    if (setupDlg.Initialise())
        setupDlg.exec();
}

int RunConfigCommand(const QStringList& arguments)
{
    ModemSettings& settings = TheModemSettings();
    ResetDialogDefaults(settings);
    CComPort port;
    const int found = DetectModem(port, settings, {});
    if (found < 0) {
        std::fprintf(stderr, "%s%s\n", LoadResString(IDS_SETUP_NO_MODEM), port.Failures().c_str());
        return 1;
    }
    if (arguments.isEmpty()) {
        std::printf("port=COM%d\n%s", found, FormatSettings(settings).c_str());
        return 0;
    }
    std::string pagerString;
    std::string error;
    if (!ApplySettingArguments(arguments, settings, pagerString, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const SetupResult result =
        SendSetup(port, ComposeForwardingString(settings), pagerString, ComposeParameterString(settings));
    std::fprintf(result == SetupResult::Stored ? stdout : stderr, "%s\n", LoadResString(SetupResultMessage(result)));
    return result == SetupResult::Stored ? 0 : 1;
}
