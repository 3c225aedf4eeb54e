// A private settings folder for the test process and the [Ports] entries that point COMn
// at a device.
#pragma once

#include <string>

void PointPort(int port, const std::string& device);
void ForgetPorts();
