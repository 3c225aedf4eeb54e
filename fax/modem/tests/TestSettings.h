// The [Ports] entries of the test process's settings file, which point COMn at a device.
#pragma once

#include <string>

void PointPort(int port, const std::string& device);
void ForgetPorts();
