#include "ModemSession.h"

#include "ModemDetect.h"
#include "Pause.h"
#include "ReplyReader.h"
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
constexpr int kAfterStopMs = 1000;
constexpr uint8_t DC2 = 0x12;
constexpr int kNoMorePages = 2; // the "+FET:" code when the modem reports none

void Trace(std::string_view reply)
{
    if (!reply.empty())
        qCDebug(modemTrace).noquote() << QString::fromLatin1(reply.data(), static_cast<qsizetype>(reply.size()));
}

} // namespace

void CModemSession::SetStopFlag(const StopFlag* flag)
{
    stop = flag;
    interrupted = false;
}

int CModemSession::BeginFaxMode()
{
    if (OpenFirstModem(port, kBaud) < 0)
        return 0;
    // The modem must have answered within the pause: a read that finds nothing ends it.
    if (Send("AT+PFAX=1\r", 2000, OnStop::Cut) && ScanReplies({}, {"OK"}, nullptr, 0) == 0)
        return 1;
    port.Close();
    return 0;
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
    Pause(200, stop);
    int32_t pageEnd = kNoMorePages;
    const int final = ScanReplies(
        tail, {"OK", "ERROR"}, [&](std::string_view line) { Trace(TakePageStatusReport(line, status, pageEnd)); },
        replyTimeoutMs);
    if (final == 1)
        port.Close();
    return pageEnd;
}

// Once sent, the command is answered in full: its outcome tells whether the modem still holds
// its calls.
int CModemSession::DeleteStoredCalls()
{
    const int final = Exchange("AT+PKILL\r", 500, {"OK", "ERROR"}, nullptr, OnStop::Finish);
    if (final == 1)
        port.Close();
    return final == 0 ? 1 : 0;
}

int CModemSession::EndFaxMode()
{
    const int final = StopRequested() ? LeaveAfterStop() : Exchange("AT+PFAX=0\r", 500, {"OK", "ERROR"});
    port.Close();
    return final == 0 ? 1 : 0;
}

// After a stop the modem, idle between exchanges, is still told to leave the retrieval mode. It
// answers at once, so it gets a second for that instead of the pause and the time limits.
int CModemSession::LeaveAfterStop()
{
    if (!port.IsOpen())
        return kSilent;
    const char command[] = "AT+PFAX=0\r";
    port.Write(command, static_cast<int>(std::strlen(command)));
    ReplyScanner reply({"OK", "ERROR"});
    return ReplyReader(port).ReadReply(reply, {}, kReplyReadSize, kAfterStopMs, kAfterStopMs);
}

// Reads the page data block by block up to DLE ETX; the bytes behind the ETX become `tail`.
// False when the modem fell silent, or sent more than a page may hold, before the end, or when
// a stop cut the page short.
bool CModemSession::StreamPage(PageStream& stream, PageProgress& progress, std::string& tail)
{
    const ReplyReader reader(port, stop);
    uint8_t block[kPageReadSize];
    while (!stream.Ended()) {
        const int count = reader.Read(block, sizeof block, replyTimeoutMs);
        if (count < 0) {
            interrupted = interrupted || count == ReplyReader::kStopped;
            return false;
        }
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
                            const LineHandler& onOther, OnStop onStop)
{
    if (!Send(command, pauseMs, onStop))
        return kSilent;
    return ScanReplies({}, finals, onOther, replyTimeoutMs, onStop);
}

// Sends a command and waits its fixed pause; false when the port is closed, or when a stop
// keeps the command from being sent.
bool CModemSession::Send(const char* command, int pauseMs, OnStop onStop)
{
    if (!port.IsOpen())
        return false;
    if (StopRequested()) {
        interrupted = true;
        return false;
    }
    port.Write(command, static_cast<int>(std::strlen(command)));
    Pause(pauseMs, onStop == OnStop::Cut ? stop : nullptr);
    return true;
}

// Scans the reply read by read, lines carried across reads, until a line equals one of
// `finals`; returns its index. `text` is scanned before the first read. kSilent (port closed)
// when a read stays silent for `silenceMs`, when the reply brings no final result within the
// exchange time limit, or when a stop cuts it short.
int CModemSession::ScanReplies(std::string_view text, const std::vector<std::string_view>& finals,
                               const LineHandler& onOther, int silenceMs, OnStop onStop)
{
    ReplyScanner reply(finals, onOther);
    const ReplyReader reader(port, onStop == OnStop::Cut ? stop : nullptr);
    const int final = reader.ReadReply(reply, text, kReplyReadSize, silenceMs, exchangeLimitMs);
    if (final < 0) {
        interrupted = interrupted || final == ReplyReader::kStopped;
        port.Close();
        return kSilent;
    }
    Trace(finals[final]);
    return final;
}
