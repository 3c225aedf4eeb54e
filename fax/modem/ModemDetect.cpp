#include "ModemDetect.h"

#include "Pause.h"

int OpenFirstModem(CComPort& port, int baud, int pauseMs, const std::function<void(int)>& onTryPort)
{
    port.ForgetFailures();
    for (int number = 1; number <= 4; ++number) {
        if (onTryPort)
            onTryPort(number);
        if (port.Open(number, baud))
            return number;
        if (pauseMs > 0)
            Pause(pauseMs);
    }
    return -1;
}

int ScanForModem(CComPort& port, const std::function<void(int)>& onTryPort)
{
    return OpenFirstModem(port, 19200, 500, onTryPort);
}
