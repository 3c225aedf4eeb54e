// A bare client of the emulator's terminal, independent of the program's serial code: raw
// mode set by hand, reads with a deadline.
#pragma once

#include <string>
#include <string_view>

class TerminalClient {
public:
    explicit TerminalClient(const std::string& path);
    ~TerminalClient();
    bool IsOpen() const { return fd >= 0; }

    void Send(std::string_view bytes);
    // Everything that arrives until the text ends with one of the endings or `ms` pass.
    std::string ReceiveUntil(std::initializer_list<std::string_view> endings, int ms = 3000);
    // Everything that arrives within `ms`.
    std::string ReceiveFor(int ms) { return ReceiveUntil({}, ms); }
    // Sends a command line and returns its echo and reply up to the final result code.
    std::string Exchange(const std::string& command);

private:
    int fd = -1;
};
