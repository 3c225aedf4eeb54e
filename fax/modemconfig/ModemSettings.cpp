/*
 * Keeps one ModemSettings for the run, resets the dialog's defaults, and reads the default
 * password.
 */
#include "ModemSettings.h"

#include "Settings.h"

ModemSettings& TheModemSettings()
{
    static ModemSettings settings;
    return settings;
}

// Fields not set here, such as tollSaver, the fax numbers and the pager number, display and
// delimiter, keep their values.
void ResetDialogDefaults(ModemSettings& settings)
{
    settings.rings = 2;
    settings.remoteRetrieval = 0;
    settings.password = DefaultPassword();
    settings.voiceNotify = 0;
    settings.startAfter = 1;
    settings.pagerPrefix = "#";
    settings.pagerSuffix = "#";
    settings.pagerDelay = 12;
}

std::string DefaultPassword()
{
    return OpenSettings()->value("Setup/DefaultPassword", "583").toString().toStdString();
}
