#include "ComPort.h"

#include "Pause.h"
#include "ReplyScan.h"
#include "SerialDevices.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {
constexpr int kWriteWaitMs = 1000;
constexpr int kProbeReadMaximum = 80;

bool RateConstant(int baud, speed_t& speed)
{
    switch (baud) {
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    default: return false;
    }
}

// 8 data bits, no parity, one stop bit at the rate; no echo, no lines, no translation, no
// signal or flow-control characters, so every byte passes untouched. Flow control by
// modem lines stays as the system reports it.
bool ConfigureRaw(int fd, int baud)
{
    speed_t speed;
    termios tio {};
    if (!RateConstant(baud, speed) || tcgetattr(fd, &tio) != 0)
        return false;
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0)
        return false;
    if (tcsetattr(fd, TCSANOW, &tio) != 0)
        return false;
    tcflush(fd, TCIOFLUSH);
    return true;
}

bool HasOk(const char* bytes, int count)
{
    for (const std::string& token : SplitReply(std::string_view(bytes, count)))
        if (IsFinal(token, "OK"))
            return true;
    return false;
}
} // namespace

std::string DeviceOpenFailure(const std::string& path, int error)
{
    if (error == ENOENT)
        return "no such device";
    if (error == EBUSY)
        return "held by another program";
    if (error != EACCES && error != EPERM)
        return std::strerror(error);
    struct stat device {};
    const group* owner = stat(path.c_str(), &device) == 0 ? getgrgid(device.st_gid) : nullptr;
    if (owner == nullptr)
        return "permission denied";
    return std::string("permission denied: the device belongs to the group ") + owner->gr_name
        + "; add your user to it (adduser USER " + owner->gr_name + ") and log in again";
}

CComPort::~CComPort()
{
    Close();
}

int CComPort::Open(int port, int baud)
{
    if (isOpen)
        return 1;
    if (!OpenDevice(port, baud))
        return 0;
    Pause(500);
    isOpen = 1;
    if (ProbeModem())
        return 1;
    NoteFailure(port, "no modem answered");
    return 0;
}

void CComPort::NoteFailure(int port, const std::string& reason)
{
    failures += "\nCOM" + std::to_string(port) + " (" + DevicePath(port) + "): " + reason;
}

// Opens the device without waiting for carrier and claims it for this program alone: a
// device that another program holds counts as absent.
int CComPort::OpenDevice(int port, int baud)
{
    const std::string path = DevicePath(port);
    if (path.empty())
        return 0;
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        NoteFailure(port, DeviceOpenFailure(path, errno));
        return 0;
    }
    // Only a mark set here is dropped again: another holder's stays.
    const char* failure = nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = "held by another program";
    else if (tcgetattr(fd, &savedSettings) != 0 || ioctl(fd, TIOCEXCL) != 0)
        failure = "not a serial port";
    else if (!ConfigureRaw(fd, baud)) {
        failure = "not a serial port";
        tcsetattr(fd, TCSANOW, &savedSettings);
        ioctl(fd, TIOCNXCL);
    }
    if (failure != nullptr) {
        NoteFailure(port, failure);
        close(fd);
        return 0;
    }
    handle = fd;
    return 1;
}

std::string CComPort::DevicePath(int port) const
{
    return device.empty() ? ComPortDevice(port) : device;
}

// "AT" and a look for "OK" half a second later, with one retry.
int CComPort::ProbeModem()
{
    char reply[kProbeReadMaximum];
    Write("AT\r", 3);
    Pause(500);
    for (int attempt = 1;; ++attempt) {
        if (HasOk(reply, Read(reply, sizeof reply)))
            return 1;
        if (attempt == 2)
            break;
        Pause(200);
        Write("AT\r", 3);
        Pause(500);
    }
    Close();
    return 0;
}

int CComPort::Close()
{
    isOpen = 0;
    if (handle < 0)
        return 1;
    // The settings and the exclusive mark belong to the terminal, not to this descriptor: put
    // them back before closing, or the device stays raw, and barred while anyone else holds it
    // open.
    tcsetattr(handle, TCSANOW, &savedSettings);
    ioctl(handle, TIOCNXCL);
    close(handle);
    handle = -1;
    return 1;
}

int CComPort::WriteByte(uint8_t byte)
{
    WriteBytes(&byte, 1);
    return 1;
}

int CComPort::Write(const void* bytes, int length)
{
    if (!isOpen || handle < 0 || length <= 0)
        return 0;
    WriteBytes(static_cast<const uint8_t*>(bytes), length);
    return length;
}

// Hands the bytes to the driver; when it takes nothing for about one second, the rest is
// given up without a report.
void CComPort::WriteBytes(const uint8_t* bytes, int length)
{
    if (handle < 0)
        return;
    int sent = 0;
    while (sent < length) {
        const ssize_t written = write(handle, bytes + sent, length - sent);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno != EAGAIN)
            return;
        pollfd ready { handle, POLLOUT, 0 };
        if (poll(&ready, 1, kWriteWaitMs) <= 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
    }
}

int CComPort::Read(void* buffer, int maximum)
{
    if (!isOpen || handle < 0 || maximum <= 0)
        return 0;
    ssize_t count;
    do
        count = read(handle, buffer, maximum);
    while (count < 0 && errno == EINTR);
    return count > 0 ? static_cast<int>(count) : 0;
}
