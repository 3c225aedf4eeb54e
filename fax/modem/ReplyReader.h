// Waiting for the modem: a read waits for its bytes up to a silence limit, a reply is read up
// to its final result code within a time limit, and a stop request ends either wait at once.
// The download and the modem's setup read every reply through it.
#pragma once

#include "Pause.h"
#include "ReplyScan.h"

#include <chrono>
#include <string_view>

class CComPort;

class ReplyReader {
public:
    using Clock = std::chrono::steady_clock;
    // Nothing came within the silence limit, the time limit passed, or the port is closed.
    static constexpr int kSilent = -2;
    // The stop flag was set.
    static constexpr int kStopped = -3;

    // Without a stop flag every wait runs to its limits.
    explicit ReplyReader(CComPort& port, const StopFlag* stop = nullptr);

    // At most `maximum` bytes, waiting up to `silenceMs` for the first of them (0: only what
    // has arrived), never past `limit`. Returns their count, kSilent or kStopped.
    int Read(void* buffer, int maximum, int silenceMs, Clock::time_point limit = Clock::time_point::max()) const;

    // Scans `text`, then reads of at most `readSize` bytes each waiting up to `silenceMs`,
    // until a line is one of the reply's final result codes; returns that code's index, or
    // kSilent when the reply took longer than `limitMs` or stopped too long, or kStopped.
    int ReadReply(ReplyScanner& reply, std::string_view text, int readSize, int silenceMs, int limitMs) const;

private:
    bool StopRequested() const { return stop != nullptr && stop->load(); }

    CComPort& port;
    const StopFlag* stop;
};
