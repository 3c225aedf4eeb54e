// Finding the modem: the first of COM1 to COM4 whose modem answers the "AT" probe.
#pragma once

#include "ComPort.h"

#include <functional>

// Opens `port` at `baud` on the first of COM1 to COM4 whose modem answers. `pauseMs` passes
// after each port that does not, and `onTryPort` hears each port number before it is tried.
// Returns the port number, the port left open, or -1 when none answered (then
// port.Failures() tells why for each port, and names a settings file that cannot be read).
int OpenFirstModem(CComPort& port, int baud, int pauseMs = 0, const std::function<void(int)>& onTryPort = {});

// The search that the setup dialog runs when it opens: 19200 bit/s, 500 ms after each port
// that does not answer.
int ScanForModem(CComPort& port, const std::function<void(int)>& onTryPort);
