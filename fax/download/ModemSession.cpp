#include "ModemSession.h"

#include "MessageBox.h"
#include "Pause.h"
#include "ProgressBar.h"
#include "ReplyScan.h"
#include "ReportFields.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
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
    qCDebug(modemTrace).noquote() << QString::fromLatin1(reply.data(), static_cast<qsizetype>(reply.size()));
}

// Calls `handle` with the index of the first of `reports` that the token contains.
template <size_t N>
void DispatchReport(std::string_view token, const std::string_view (&reports)[N],
                    const std::function<void(size_t)>& handle)
{
    for (size_t i = 0; i < N; ++i) {
        if (Contains(token, reports[i])) {
            Trace(reports[i]);
            handle(i);
            return;
        }
    }
}

} // namespace

int CModemSession::BeginFaxMode()
{
    bool found = false;
    port.ForgetFailures();
    for (int number = 1; number <= 4 && !found; ++number)
        found = port.Open(number, kBaud) == 1;
    if (!found)
        return 0;
    const char command[] = "AT+PFAX=1\r";
    port.Write(command, static_cast<int>(std::strlen(command)));
    Pause(2000);
    // The modem must have answered within the pause: a read that finds nothing ends it.
    char block[kReplyReadSize];
    while (true) {
        const int count = port.Read(block, sizeof block);
        if (count <= 0) {
            port.Close();
            return 0;
        }
        for (const std::string& token : SplitReply(std::string_view(block, count))) {
            if (IsFinal(token, "OK")) {
                Trace(token);
                return 1;
            }
        }
    }
}

int CModemSession::QueryCallCount()
{
    std::string lastOther;
    const int final = Exchange("AT+PCALL=?\r", 1000, {"OK", "ERROR"},
                               [&](std::string_view token) { lastOther = token; });
    return final == 0 ? DecimalAt(lastOther, 0) : 0;
}

int CModemSession::SelectCall(int call, CallInfo& info, DcsParams& dcs)
{
    static const std::string_view reports[] = {"+FCON", "+FTIME:", "+FTSI:", "+FDCS:"};
    const std::string command = "AT+PCALL=" + std::to_string(call) + "\r";
    const int final = Exchange(command.c_str(), 500, {"OK", "ERROR"}, [&](std::string_view token) {
        DispatchReport(token, reports, [&](size_t report) {
            switch (report) {
            case 1: info.duration = ReadDuration(token); break;
            case 2: ReadFaxNumber(token, info); break;
            case 3: ReadDcs(token, dcs); break;
            default: break;
            }
        });
    });
    if (final == 1)
        port.Close();
    return final == 0 ? 1 : 0;
}

int CModemSession::RequestPage(DcsParams& dcs, uint16_t& pageSize, int16_t& hangupStatus)
{
    static const std::string_view reports[] = {"+FCFR", "+FDCS:", "+FHNG:", "+FSIZE:"};
    const int final = Exchange("AT+FDR\r", 500, {"CONNECT", "OK", "ERROR"}, [&](std::string_view token) {
        DispatchReport(token, reports, [&](size_t report) {
            switch (report) {
            case 1: ReadDcs(token, dcs); break;
            case 2: hangupStatus = static_cast<int16_t>(ReadHangupStatus(token)); break;
            case 3: pageSize = static_cast<uint16_t>(ReadPageSize(token)); break;
            default: break;
            }
        });
    });
    if (final == 2)
        port.Close();
    return final == 0 ? 1 : 0;
}

int CModemSession::ReceivePageData(size_t capacity, int call, int pageIndex, ReceivedPage& page)
{
    page = ReceivedPage();
    if (!port.IsOpen())
        return kNoMorePages;
    port.WriteByte(DC2);
    // The bar runs up to the announced page size.
    const int progressMaximum = static_cast<int>(std::min<size_t>(capacity > 1024 ? capacity - 1024 : 0, INT32_MAX));
    CProgressBar progress(QString::asprintf("%d/%d - Page %d", call, callCount, pageIndex + 1), 99, progressMaximum,
                          false, 0);
    PageStream stream;
    const bool allocated = stream.Start(capacity);
    std::string tail;
    const bool ended = StreamPage(stream, progress, progressMaximum, tail);
    // The messages wait until the page is drained, so the modem's data does not pile up.
    if (!allocated)
        ShowMessage("Insufficient memory available\n");
    else if (stream.DataLost())
        ShowMessage("Can not realloc memory");
    if (!ended) {
        port.Close();
        return kNoMorePages;
    }
    qCDebug(modemTrace, "%u", stream.Bytes());
    page.lines = stream.Lines();
    page.complete = !stream.DataLost();
    page.buffer = stream.Release();
    return ScanPageStatus(std::move(tail), page.status);
}

// The status reports after a page, up to "OK" or "ERROR"; `tail` is the text that came
// behind the page data. Returns the "+FET:" code.
int CModemSession::ScanPageStatus(std::string tail, PageStatus& status)
{
    static const std::string_view reports[] = {"+FET:", "+FPTS:"};
    Pause(200);
    int pageEnd = kNoMorePages;
    const int final = ScanReplies(std::move(tail), {"OK", "ERROR"}, [&](std::string_view token) {
        DispatchReport(token, reports, [&](size_t report) {
            if (report == 0)
                pageEnd = ReadPageEnd(token);
            else
                status = ReadPageStatus(token);
        });
    });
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
// False when the modem fell silent before the end of the page.
bool CModemSession::StreamPage(PageStream& stream, CProgressBar& progress, int progressMaximum, std::string& tail)
{
    uint8_t block[kPageReadSize];
    while (!stream.Ended()) {
        const int count = ReadWithin(block, sizeof block);
        if (count < 0)
            return false;
        progress.OffsetPos(count);
        const size_t taken = stream.Take(block, static_cast<size_t>(count));
        if (stream.Ended()) {
            progress.SetPos(progressMaximum);
            tail.assign(reinterpret_cast<const char*>(block) + taken, count - taken);
        }
    }
    return true;
}

// Sends a command, waits its fixed pause and scans the reply.
int CModemSession::Exchange(const char* command, int pauseMs, const std::vector<std::string_view>& finals,
                            const TokenHandler& onOther)
{
    if (!port.IsOpen())
        return kSilent;
    port.Write(command, static_cast<int>(std::strlen(command)));
    Pause(pauseMs);
    return ScanReplies(std::string(), finals, onOther);
}

// Scans the reply one read at a time, each read's tokens on their own, until a token equals
// one of `finals`; returns its index. `text` is scanned together with the first read, even
// when that read delivers nothing. kSilent (port closed) when the reply stops too long.
int CModemSession::ScanReplies(std::string text, const std::vector<std::string_view>& finals,
                               const TokenHandler& onOther)
{
    char block[kReplyReadSize];
    while (true) {
        const int count = text.empty() ? ReadWithin(block, sizeof block) : port.Read(block, sizeof block);
        if (count < 0) {
            port.Close();
            return kSilent;
        }
        text.append(block, count);
        for (const std::string& token : SplitReply(text)) {
            for (size_t i = 0; i < finals.size(); ++i) {
                if (IsFinal(token, finals[i])) {
                    Trace(token);
                    return static_cast<int>(i);
                }
            }
            if (onOther)
                onOther(token);
        }
        text.clear();
    }
}

// One read that waits for bytes up to the reply time limit; -1 when none came in time or the
// port is closed.
int CModemSession::ReadWithin(void* buffer, int maximum)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(replyTimeoutMs);
    while (port.IsOpen()) {
        const int count = port.Read(buffer, maximum);
        if (count > 0)
            return count;
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        Pause(kPollMs);
    }
    return -1;
}
