#include "ModemSession.h"

#include "ModemDetect.h"
#include "Pause.h"
#include "ReplyScan.h"
#include "ReportFields.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cstring>
#include <string>

// The trace of recognised replies and page sizes; off unless QT_LOGGING_RULES enables
// "pelorin.modem.debug".
Q_LOGGING_CATEGORY(modemTrace, "pelorin.modem", QtWarningMsg)

namespace {

constexpr int kReplyReadSize = 80;
constexpr int kPageReadSize = 2048;
constexpr int kPollMs = 5;
constexpr uint8_t DC2 = 0x12;
constexpr int kNoMorePages = 2; // the "+FET:" code when the modem reports none

void Trace(std::string_view reply)
{
    if (!reply.empty())
        qCDebug(modemTrace).noquote() << QString::fromLatin1(reply.data(), static_cast<qsizetype>(reply.size()));
}

} // namespace

int CModemSession::BeginFaxMode()
{
    if (OpenFirstModem(port, kBaud) < 0)
        return 0;
    const char command[] = "AT+PFAX=1\r";
    port.Write(command, static_cast<int>(std::strlen(command)));
    Pause(2000);
    // The modem must have answered within the pause: a read that finds nothing ends it.
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(exchangeLimitMs);
    ReplyScanner reply({"OK"});
    char block[kReplyReadSize];
    while (true) {
        const int count = port.Read(block, sizeof block);
        if (count <= 0 || Clock::now() >= limit) {
            port.Close();
            return 0;
        }
        if (reply.Take(std::string_view(block, count)) == 0) {
            Trace("OK");
            return 1;
        }
    }
}

int CModemSession::QueryCallCount()
{
    std::string lastOther;
    const int final = Exchange("AT+PCALL=?\r", 1000, {"OK", "ERROR"},
                               [&](std::string_view line) { lastOther = line; });
    return final == 0 ? ReadCallCount(lastOther).value_or(kNoCount) : kNoCount;
}

int CModemSession::SelectCall(int call, CallInfo& info, DcsParams& dcs)
{
    const std::string command = "AT+PCALL=" + std::to_string(call) + "\r";
    const int final = Exchange(command.c_str(), 500, {"OK", "ERROR"},
                               [&](std::string_view line) { Trace(TakeCallReport(line, info, dcs)); });
    if (final == 1)
        port.Close();
    return final == 0 ? 1 : 0;
}

int CModemSession::RequestPage(DcsParams& dcs, uint16_t& pageSize, int16_t& hangupStatus)
{
    const int final = Exchange("AT+FDR\r", 500, {"CONNECT", "OK", "ERROR"}, [&](std::string_view line) {
        Trace(TakePageRequestReport(line, dcs, pageSize, hangupStatus));
    });
    if (final == 2)
        port.Close();
    return final == 0 ? 1 : 0;
}

int CModemSession::ReceivePageData(size_t capacity, ReceivedPage& page, PageProgress& progress)
{
    page = ReceivedPage();
    if (!port.IsOpen())
        return kNoMorePages;
    port.WriteByte(DC2);
    capacity = std::min(capacity, pageLimit);
    // The announced page size, without the slack that the capacity adds.
    progress.PageStarted(static_cast<int>(std::min<size_t>(capacity > 1024 ? capacity - 1024 : 0, INT32_MAX)));
    PageStream stream;
    const bool allocated = stream.Start(capacity, pageLimit);
    std::string tail;
    const bool ended = StreamPage(stream, progress, tail);
    if (!allocated)
        page.memory = PageMemory::NotAllocated;
    else if (stream.DataLost() && !stream.OverLimit())
        page.memory = PageMemory::NotGrown;
    if (!ended) {
        page.overLimit = stream.OverLimit();
        port.Close();
        return kNoMorePages;
    }
    qCDebug(modemTrace, "%u", stream.Bytes());
    page.lines = stream.Lines();
    page.complete = !stream.DataLost();
    page.buffer = stream.Release();
    return ScanPageStatus(tail, page.status);
}

// The status reports after a page, up to "OK" or "ERROR"; `tail` is the text that came
// behind the page data. Returns the "+FET:" code.
int CModemSession::ScanPageStatus(std::string_view tail, PageStatus& status)
{
    Pause(200);
    int32_t pageEnd = kNoMorePages;
    const int final = ScanReplies(tail, {"OK", "ERROR"},
                                  [&](std::string_view line) { Trace(TakePageStatusReport(line, status, pageEnd)); });
    if (final == 1)
        port.Close();
    return pageEnd;
}

int CModemSession::DeleteStoredCalls()
{
    const int final = Exchange("AT+PKILL\r", 500, {"OK", "ERROR"});
    if (final == 1)
        port.Close();
    return final == 0 ? 1 : 0;
}

int CModemSession::EndFaxMode()
{
    const int final = Exchange("AT+PFAX=0\r", 500, {"OK", "ERROR"});
    port.Close();
    return final == 0 ? 1 : 0;
}

// Reads the page data block by block up to DLE ETX; the bytes behind the ETX become `tail`.
// False when the modem fell silent, or sent more than a page may hold, before the end.
bool CModemSession::StreamPage(PageStream& stream, PageProgress& progress, std::string& tail)
{
    uint8_t block[kPageReadSize];
    while (!stream.Ended()) {
        const int count = ReadWithin(block, sizeof block, Clock::time_point::max());
        if (count < 0)
            return false;
        progress.PageBytes(count);
        const size_t taken = stream.Take(block, static_cast<size_t>(count));
        if (stream.OverLimit())
            return false;
        if (stream.Ended())
            tail.assign(reinterpret_cast<const char*>(block) + taken, count - taken);
    }
    return true;
}

// Sends a command, waits its fixed pause and scans the reply.
int CModemSession::Exchange(const char* command, int pauseMs, const std::vector<std::string_view>& finals,
                            const LineHandler& onOther)
{
    if (!port.IsOpen())
        return kSilent;
    port.Write(command, static_cast<int>(std::strlen(command)));
    Pause(pauseMs);
    return ScanReplies({}, finals, onOther);
}

// Scans the reply read by read, lines carried across reads, until a line equals one of
// `finals`; returns its index. `text` is scanned before the first read. kSilent (port closed)
// when the reply stops too long or brings no final result within the exchange time limit.
int CModemSession::ScanReplies(std::string_view text, const std::vector<std::string_view>& finals,
                               const LineHandler& onOther)
{
    const Clock::time_point limit = Clock::now() + std::chrono::milliseconds(exchangeLimitMs);
    ReplyScanner reply(finals, onOther);
    int final = reply.Take(text);
    char block[kReplyReadSize];
    while (final == ReplyScanner::kUnfinished) {
        const int count = ReadWithin(block, sizeof block, limit);
        if (count < 0) {
            port.Close();
            return kSilent;
        }
        final = reply.Take(std::string_view(block, count));
    }
    Trace(finals[final]);
    return final;
}

// One read that waits for bytes up to the reply time limit; -1 when none came in time, when
// `limit` has passed, or when the port is closed.
int CModemSession::ReadWithin(void* buffer, int maximum, Clock::time_point limit)
{
    const auto silenceLimit = Clock::now() + std::chrono::milliseconds(replyTimeoutMs);
    while (port.IsOpen() && Clock::now() < limit) {
        const int count = port.Read(buffer, maximum);
        if (count > 0)
            return count;
        if (Clock::now() >= silenceLimit)
            return -1;
        Pause(kPollMs);
    }
    return -1;
}
