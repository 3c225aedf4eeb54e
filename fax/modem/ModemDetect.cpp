/*
 * Tries COM1 to COM4 in turn through one CComPort and stops at the first that opens. When none
 * opens, it adds a note to the port's failures if the settings file cannot be read.
 */
#include "ModemDetect.h"

#include "Pause.h"
#include "Settings.h"
#include "StringTable.h"

#include <QString>

int OpenFirstModem(CComPort& port, int baud, int pauseMs, const std::function<void(int)>& onTryPort)
{
    // Failures of an earlier search are dropped, so Failures() tells only of this one.
    port.ForgetFailures();
    for (int number = 1; number <= 4; ++number) {
        if (onTryPort)
            onTryPort(number);
        if (port.Open(number, baud))
            return number;
        if (pauseMs > 0)
            Pause(pauseMs);
    }
    // Without its settings file the ports are looked for elsewhere: that may be why none answered.
    if (const std::string fault = SettingsFileFault(); !fault.empty())
        port.NoteFailure(QString::asprintf(LoadResString(IDS_SETTINGS_UNREADABLE), SettingsFilePath().c_str(),
                                           fault.c_str())
                             .toStdString());
    return -1;
}

int ScanForModem(CComPort& port, const std::function<void(int)>& onTryPort)
{
    return OpenFirstModem(port, 19200, 500, onTryPort);
}
