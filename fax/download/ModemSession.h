// The dialogue with the modem during a download: fax-retrieval mode, stored calls, page
// requests, page data and page status, deletion of the stored calls.
#pragma once

#include "CallValues.h"
#include "ComPort.h"
#include "PageStream.h"
#include "Pause.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Why a page's data could not all be kept in memory.
enum class PageMemory {
    Enough,
    NotAllocated, // the buffer for the announced size could not be had
    NotGrown,     // the buffer could not grow for data beyond the announced size
};

// One page as received: its data (empty after a memory failure), line count and status.
struct ReceivedPage {
    PageBuffer buffer;
    uint32_t lines = 0;
    PageStatus status;
    bool complete = false; // ended by DLE ETX with its data kept
    bool overLimit = false; // brought more than the page limit without ending
    PageMemory memory = PageMemory::Enough;
};

// Hears a page's data arrive: the bytes announced first, then the size of every block.
class PageProgress {
public:
    virtual void PageStarted(int expectedBytes) = 0;
    virtual void PageBytes(int bytes) = 0;

protected:
    ~PageProgress() = default;
};

class CModemSession {
public:
    static constexpr int kBaud = 57600;
    static constexpr int kDefaultReplyTimeoutMs = 30000;
    static constexpr int kDefaultExchangeLimitMs = 60000;
    // No fax page comes near this (a fine A4 page of the densest coding is under 3 MiB).
    static constexpr size_t kDefaultPageLimit = 16 * 1024 * 1024;

    // Each returns 1 or 0 as its exchange with the modem decides; an exchange that fails with
    // "ERROR", whose reply stops for longer than the reply time limit, or that brings no final
    // result within the exchange time limit, closes the port.
    //
    // Once the stop flag is set, no exchange starts (the port stays open) but EndFaxMode's,
    // which then waits at most a second for the answer; an exchange under way is cut short at
    // once (its pause, its reply, its page data) and closes the port, since the modem's state is
    // unknown then. Deleting the stored calls, once asked, is never cut short.
    int BeginFaxMode();
    // The number of stored calls; kNoCount when the modem answered "ERROR", gave no number or
    // fell silent (which closes the port), and the port stays open after "ERROR".
    static constexpr int kNoCount = -1;
    int QueryCallCount();
    int SelectCall(int call, CallInfo& info, DcsParams& dcs);
    int RequestPage(DcsParams& dcs, uint16_t& pageSize, int16_t& hangupStatus);
    // Returns the "+FET:" code (2 when none arrived). A page whose data passes the page limit
    // before its end closes the port, as a silent modem does, and is marked overLimit.
    int ReceivePageData(size_t capacity, ReceivedPage& page, PageProgress& progress);
    int DeleteStoredCalls();
    int EndFaxMode();

    bool IsOpen() const { return port.IsOpen(); }
    // The flag that asks the dialogue to stop (null: none); clears Interrupted.
    void SetStopFlag(const StopFlag* flag);
    bool StopRequested() const { return stop != nullptr && stop->load(); }
    // An exchange was kept from starting or cut short by the stop flag.
    bool Interrupted() const { return interrupted; }
    // Why each port failed in the last BeginFaxMode that found no modem (CComPort::Failures).
    const std::string& PortFailures() const { return port.Failures(); }
    // How long a reply may stay silent before the exchange fails.
    void SetReplyTimeout(int milliseconds) { replyTimeoutMs = milliseconds; }
    // How long a whole reply may take, however much the modem keeps sending.
    void SetExchangeLimit(int milliseconds) { exchangeLimitMs = milliseconds; }
    // The most data bytes one page may bring.
    void SetPageLimit(size_t bytes) { pageLimit = bytes; }
    size_t PageLimit() const { return pageLimit; }

private:
    enum { kSilent = -1 };
    using LineHandler = std::function<void(std::string_view line)>;
    // How a stop request treats an exchange under way.
    enum class OnStop { Cut, Finish };

    int Exchange(const char* command, int pauseMs, const std::vector<std::string_view>& finals,
                 const LineHandler& onOther = nullptr, OnStop onStop = OnStop::Cut);
    bool Send(const char* command, int pauseMs, OnStop onStop);
    int ScanReplies(std::string_view text, const std::vector<std::string_view>& finals, const LineHandler& onOther,
                    int silenceMs, OnStop onStop = OnStop::Cut);
    bool StreamPage(PageStream& stream, PageProgress& progress, std::string& tail);
    int ScanPageStatus(std::string_view tail, PageStatus& status);
    int LeaveAfterStop();

    CComPort port;
    const StopFlag* stop = nullptr;
    bool interrupted = false;
    int replyTimeoutMs = kDefaultReplyTimeoutMs;
    int exchangeLimitMs = kDefaultExchangeLimitMs;
    size_t pageLimit = kDefaultPageLimit;
};
