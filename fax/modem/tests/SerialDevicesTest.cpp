// COM1 to COM4 come from the settings' [Ports], with the first serial devices by default.
#include "ComPort.h"
#include "SerialDevices.h"
#include "TempFolder.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <grp.h>
#include <unistd.h>

// The expectations follow whatever DiscoverSerialDevices finds on the machine running the test, so
// ports past the found devices map to "".
TEST(ComPortDevice, MapsThePortsToTheSettingsOrTheDefaultDevices)
{
    ForgetPorts();
    const std::vector<std::string> found = DiscoverSerialDevices();
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(ComPortDevice(port), port <= static_cast<int>(found.size()) ? found[port - 1] : "") << port;
    for (int port : {0, 5, -1})
        EXPECT_EQ(ComPortDevice(port), "") << port;

    // Pointing COM2 elsewhere leaves COM1 on its default, and an entry for port 5 is ignored since
    // only COM1 to COM4 are mapped.
    PointPort(2, "/tmp/modem/ttyModem");
    EXPECT_EQ(ComPortDevice(2), "/tmp/modem/ttyModem");
    EXPECT_EQ(ComPortDevice(1), found.empty() ? "" : found[0]);
    PointPort(5, "/tmp/not-a-com-port");
    EXPECT_EQ(ComPortDevice(5), "");
    ForgetPorts();
}

// A machine with a USB adapter (also listed by id), a USB modem and four UARTs of which the
// first is the kernel's console.
TEST(DiscoverSerialDevices, TakesUsbAdaptersFirstAndNeverTheConsole)
{
    TempFolder dev;
    // "ttyX" is created as well but never appears in the results.
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyX"})
        WriteBytes(dev.File(name), "");
    std::filesystem::create_directories(dev.File("serial/by-id"));
    // Expected order: the by-id link takes the place of ttyUSB1, which is not listed itself, then
    // ttyUSB0, ttyACM0 and ttyS1. ttyS0 is skipped as the console, and ttyS2 and ttyS3 are left
    // out although they exist, leaving four entries.
    std::filesystem::create_symlink("../../ttyUSB1", dev.File("serial/by-id/usb-Maker_Modem-if00"));
    WriteBytes(dev.File("consoles"), "ttyS0                -W- (EC p a)    4:64\ntty0                 -WU (E  p  )    4:1\n");

    EXPECT_EQ(DiscoverSerialDevices(dev.Path(), dev.File("consoles")),
              (std::vector<std::string> {dev.File("serial/by-id/usb-Maker_Modem-if00"), dev.File("ttyUSB0"),
                                         dev.File("ttyACM0"), dev.File("ttyS1")}));
    // With ttyUSB0 and ttyACM0 gone, the UARTs after the console fill the places they held.
    std::filesystem::remove(dev.File("ttyUSB0"));
    std::filesystem::remove(dev.File("ttyACM0"));
    EXPECT_EQ(DiscoverSerialDevices(dev.Path(), dev.File("consoles")),
              (std::vector<std::string> {dev.File("serial/by-id/usb-Maker_Modem-if00"), dev.File("ttyS1"),
                                         dev.File("ttyS2"), dev.File("ttyS3")}));
}

// Opening fails for a reason the user can act on: the message names the device and why.
TEST(ComPortFailures, NameTheDeviceAndTheReason)
{
    TempFolder folder;
    const std::string device = folder.File("ttyFake");
    WriteBytes(device, "");
    // The expected EACCES text depends on whether the machine has a dialout group; when it does,
    // the file is given that group so the message can name it.
    const group* dialout = getgrnam("dialout");
    if (dialout != nullptr) {
        ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), dialout->gr_gid), 0);
    }
    EXPECT_NE(DeviceOpenFailure(device, EACCES).find(dialout != nullptr ? "group dialout" : "permission denied"),
              std::string::npos);
    EXPECT_EQ(DeviceOpenFailure(device, ENOENT), "no such device");

    // COM1 names a missing file, COM2 a regular file and COM3 an empty path, and each Open returns
    // 0. Failures holds one newline-led line for each named device; COM3 adds none.
    PointPort(1, folder.File("absent"));
    PointPort(2, device);
    PointPort(3, "");
    PointPort(4, "");
    CComPort port;
    EXPECT_EQ(port.Open(1, 19200), 0);
    EXPECT_EQ(port.Open(2, 19200), 0);
    EXPECT_EQ(port.Open(3, 19200), 0);
    EXPECT_EQ(port.Failures(), "\nCOM1 (" + folder.File("absent") + "): no such device\nCOM2 (" + device
                                   + "): not a serial port");
    // Clears the [Ports] entries so later tests see the default devices again.
    ForgetPorts();
}
