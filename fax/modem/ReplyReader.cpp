/*
 * Polls the non-blocking port every 5 ms until bytes come, a silence or overall limit passes, or
 * the stop flag is set. ReadReply feeds each read to a ReplyScanner until a final result code
 * appears.
 */
#include "ReplyReader.h"

#include "ComPort.h"

#include <vector>

namespace {
constexpr int kPollMs = 5;
}

ReplyReader::ReplyReader(CComPort& port, const StopFlag* stop)
    : port(port)
    , stop(stop)
{
}

int ReplyReader::Read(void* buffer, int maximum, int silenceMs, Clock::time_point limit) const
{
    // The silence limit starts at each call, so every Read waits afresh, while all the reads of
    // one ReadReply share a single overall limit.
    const Clock::time_point silenceLimit = Clock::now() + std::chrono::milliseconds(silenceMs);
    while (true) {
        if (StopRequested())
            return kStopped;
        if (!port.IsOpen() || Clock::now() >= limit)
            return kSilent;
        const int count = port.Read(buffer, maximum);
        if (count > 0)
            return count;
        if (Clock::now() >= silenceLimit)
            return kSilent;
        Pause(kPollMs);
    }
}

int ReplyReader::ReadReply(ReplyScanner& reply, std::string_view text, int readSize, int silenceMs, int limitMs) const
{
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<char> block(static_cast<size_t>(readSize));
    int final = reply.Take(text);
    while (final == ReplyScanner::kUnfinished) {
        const int count = Read(block.data(), readSize, silenceMs, limit);
        // kSilent and kStopped pass straight out.
        if (count < 0)
            return count;
        final = reply.Take(std::string_view(block.data(), static_cast<size_t>(count)));
    }
    return final;
}
