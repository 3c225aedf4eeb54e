// A serial port (COM1 to COM4) opened raw at 8N1 and probed with "AT"; reads never wait.
#pragma once

#include <cstddef>
#include <cstdint>

class CComPort {
public:
    CComPort() = default;
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    int Open(int port, int baud);
    int Close();
    int WriteByte(uint8_t byte);
    int Write(const void* bytes, int length);
    int Read(void* buffer, int maximum);

    bool IsOpen() const { return isOpen != 0; }

private:
    int handle = -1;
    int isOpen = 0;
};
