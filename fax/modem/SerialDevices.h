// Where COM1 to COM4 live: the device paths of the settings file's [Ports] section, or else
// the serial devices found on the machine.
#pragma once

#include <string>
#include <vector>

// The device path of port 1 to 4: [Ports] COMn, else the n-th of DiscoverSerialDevices();
// empty for any other number or when fewer devices exist.
std::string ComPortDevice(int port);

// The first four of FindSerialDevices().
std::vector<std::string> DiscoverSerialDevices(const std::string& devices = "/dev",
                                               const std::string& consoles = "/proc/consoles");

// The serial devices that exist below `devices`, USB adapters first (entries of
// serial/by-id, then ttyUSB*, ttyACM* not named there), then ttyS0 to ttyS3. A device that the
// kernel uses as its console (listed in `consoles`, the format of /proc/consoles) is never
// among them: AT commands must not be typed into a console.
std::vector<std::string> FindSerialDevices(const std::string& devices = "/dev",
                                           const std::string& consoles = "/proc/consoles");
