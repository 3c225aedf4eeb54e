#include "ModemDetect.h"

#include "Pause.h"

int ScanForModem(CComPort& port, const std::function<void(int)>& onTryPort)
{
    port.ForgetFailures();
    for (int number = 1; number <= 4; ++number) {
        if (onTryPort)
            onTryPort(number);
        if (port.Open(number, 19200))
            return number;
        Pause(500);
    }
    return -1;
}
