// The two exchanges with the modem about its configuration: reading the stored strings back
// with AT&V, and storing the three strings with AT&Z1= to AT&Z3=.
#pragma once

#include "ComPort.h"
#include "ModemSettings.h"
#include "ModemStrings.h"

#include <array>
#include <functional>
#include <string>

struct Detection {
    int port = -1;             // 1 to 4; -1 when no modem answered
    bool listingWhole = false; // the AT&V listing was read to its end and named slot 3
    std::array<bool, 3> listed{}; // slots 1 to 3 named by the listing
};

// Finds the modem (ScanForModem) and reads its configuration back into `settings`, closing the
// port. Without a modem the settings are untouched.
Detection DetectModem(CComPort& port, ModemSettings& settings, const std::function<void(int)>& onTryPort);

// Sends AT&V on the open `port`, takes the listed strings into `settings` and closes the port.
// Returns what the listing gave; what it lacked kept its earlier values.
ListedSlots ReadBack(CComPort& port, ModemSettings& settings);

enum class SetupResult { Stored, Refused, NoModem };

// Stores slot 1, then 2, then 3, each only after the one before was answered "OK". The port is
// opened on the first of COM1 to COM4 that answers, and closed again.
SetupResult SendSetup(CComPort& port, const std::string& forwarding, const std::string& pager,
                      const std::string& parameters);

// The message (string number) that tells the user how SendSetup ended.
int SetupResultMessage(SetupResult result);
