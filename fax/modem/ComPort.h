// A serial port (COM1 to COM4) opened raw at 8N1 and probed with "AT"; reads never wait. The
// device gets its own terminal settings back when the port closes, so a terminal named as a
// port (/dev/tty) is left as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <termios.h>

class CComPort {
public:
    CComPort() = default;
    ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    // 1 when the port is open and a modem there answered "OK" to "AT"; 0 when the device is
    // missing, held by another program, cannot be configured or gives no "OK". Opening an
    // open port returns 1 and keeps its rate.
    int Open(int port, int baud);
    // Always 1; closing a closed port does nothing.
    int Close();
    // Always 1; a byte that cannot be sent within about one second is given up.
    int WriteByte(uint8_t byte);
    // The length, or 0 when the port is not open.
    int Write(const void* bytes, int length);
    // The bytes that have arrived, at most `maximum`; 0 at once when none are waiting.
    int Read(void* buffer, int maximum);

    bool IsOpen() const { return isOpen != 0; }

    // Opens `path` in place of the device that the settings give the port (the port
    // chooser tries a device before it is stored).
    void SetDevice(const std::string& path) { device = path; }

    // One line for every failed Open since the last ForgetFailures, each starting with a line
    // break: "COM1 (/dev/ttyS0): " and why (no such device, permission with the device's
    // group, held by another program, not a serial port, no answer).
    const std::string& Failures() const { return failures; }
    void ForgetFailures() { failures.clear(); }
    // Adds a line that explains the failures (for example that the settings naming the
    // devices could not be read).
    void NoteFailure(const std::string& line) { failures += "\n" + line; }

private:
    int OpenDevice(int port, int baud);
    void NoteFailure(int port, const std::string& reason);
    int ProbeModem();
    void WriteBytes(const uint8_t* bytes, int length);

    std::string DevicePath(int port) const;

    std::string device; // set by SetDevice
    int handle = -1;
    int isOpen = 0;
    termios savedSettings {}; // the device's settings before Open, put back by Close
    std::string failures;
};

// Why the device at `path` could not be opened, for the errno of open(2): a permission
// failure names the device's group (usually dialout), which the user must belong to.
std::string DeviceOpenFailure(const std::string& path, int error);
