/*
 * Talks to a terminal device directly. The constructor opens it without making it the controlling
 * terminal and switches it to raw mode; Send writes all bytes, retrying after partial writes;
 * ReceiveUntil collects input until it ends with one of the endings or the deadline passes.
 * Exchange joins the two for one command line. If opening fails, fd stays -1 and Send returns
 * without writing.
 */
#include "TerminalClient.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

TerminalClient::TerminalClient(const std::string& path)
{
    fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tio {};
    if (fd >= 0 && tcgetattr(fd, &tio) == 0) {
        // Raw mode stops the line discipline from echoing, translating CR and LF, or buffering by
        // line, so the test sees the emulator's bytes exactly.
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
}

TerminalClient::~TerminalClient()
{
    if (fd >= 0)
        close(fd);
}

void TerminalClient::Send(std::string_view bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t written = write(fd, bytes.data() + sent, bytes.size() - sent);
        if (written <= 0)
            return;
        sent += written;
    }
}

std::string TerminalClient::ReceiveUntil(std::initializer_list<std::string_view> endings, int ms)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ms);
    std::string text;
    const auto ended = [&] {
        return std::any_of(endings.begin(), endings.end(), [&](std::string_view ending) {
            return std::string_view(text).ends_with(ending);
        });
    };
    while (!ended()) {
        // The time left is recomputed on each pass, so the whole call waits at most about `ms`.
        // With no endings the loop runs until the deadline, which is how ReceiveFor works.
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        pollfd ready { fd, POLLIN, 0 };
        if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0)
            break;
        char block[4096];
        const ssize_t count = read(fd, block, sizeof block);
        if (count <= 0)
            break;
        text.append(block, count);
    }
    return text;
}

std::string TerminalClient::Exchange(const std::string& command)
{
    Send(command + "\r");
    // CONNECT counts as a final reply, so AT+FDR returns as soon as a page is ready.
    return ReceiveUntil({ "\r\nOK\r\n", "\r\nERROR\r\n", "\r\nCONNECT\r\n" });
}
