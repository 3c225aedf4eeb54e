// The search for the modem on COM1 to COM4 that the setup dialog runs when it opens.
#pragma once

#include "ComPort.h"

#include <functional>

// Opens `port` at 19200 bit/s on the first of COM1 to COM4 whose modem answers the "AT" probe,
// pausing 500 ms after each port that does not. `onTryPort` hears each port number before it
// is tried. Returns the port number, the port left open, or -1 when none answered (then
// port.Failures() tells why for each port).
int ScanForModem(CComPort& port, const std::function<void(int)>& onTryPort);
