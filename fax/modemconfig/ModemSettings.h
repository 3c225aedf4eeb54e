// The modem's configuration as the setup dialogs edit it and the stored strings carry it.
#pragma once

#include <string>

// Characters a pager number or pager display may hold (checked after upper-casing).
inline constexpr const char* DIAL_CHARS = "0123456789*#ABCDLPTR!W@&,-() ";

struct ModemSettings {
    int rings = 0;
    int tollSaver = 0;
    int remoteRetrieval = 0;
    std::string password;
    int voiceNotify = 0;
    std::string pagerNumber;
    std::string pagerDisplay;
    int startAfter = 0;
    std::string pagerPrefix;
    std::string pagerSuffix;
    std::string pagerDelimiter;
    int pagerDelay = 0;
    int delimiterFirst = 0;
    std::string localFaxNumber;
    int faxForwarding = 0;
    std::string targetFaxNumber;
};

// The one set of values shared by the setup dialogs for the whole run.
ModemSettings& TheModemSettings();

// The eight values dialog 101 resets each time it opens, before the modem is read back.
void ResetDialogDefaults(ModemSettings& settings);

// The password used until the modem's own is read back: [Setup] DefaultPassword, else "583".
std::string DefaultPassword();
