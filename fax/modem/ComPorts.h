// Where COM1 to COM4 live: the device paths of the settings file's [Ports] section.
#pragma once

#include <string>

// The device path of port 1 to 4 ([Ports] COMn, by default /dev/ttyS0 to /dev/ttyS3);
// empty for any other number.
std::string ComPortDevice(int port);
