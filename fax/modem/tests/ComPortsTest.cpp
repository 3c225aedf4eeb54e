// COM1 to COM4 come from the settings' [Ports], with the first serial devices by default.
#include "ComPorts.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

TEST(ComPortDevice, MapsThePortsToTheSettingsOrTheDefaultDevices)
{
    ForgetPorts();
    const struct {
        int port;
        const char* device;
    } defaults[] = { { 1, "/dev/ttyS0" }, { 2, "/dev/ttyS1" }, { 3, "/dev/ttyS2" }, { 4, "/dev/ttyS3" }, { 0, "" }, { 5, "" }, { -1, "" } };
    for (const auto& expected : defaults)
        EXPECT_EQ(ComPortDevice(expected.port), expected.device) << expected.port;

    PointPort(2, "/tmp/modem/ttyModem");
    EXPECT_EQ(ComPortDevice(2), "/tmp/modem/ttyModem");
    EXPECT_EQ(ComPortDevice(1), "/dev/ttyS0");
    PointPort(5, "/tmp/not-a-com-port");
    EXPECT_EQ(ComPortDevice(5), "");
    ForgetPorts();
}
