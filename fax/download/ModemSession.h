// The dialogue with the modem during a download: fax-retrieval mode, stored calls, page
// requests, page data and page status, deletion of the stored calls.
#pragma once

#include "CallValues.h"
#include "ComPort.h"
#include "PageStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CProgressBar;

// One page as received: its data (empty after a memory failure), line count and status.
struct ReceivedPage {
    PageBuffer buffer;
    uint16_t lines = 0;
    PageStatus status;
    bool complete = false; // ended by DLE ETX with its data kept
};

class CModemSession {
public:
    static constexpr int kBaud = 57600;
    static constexpr int kDefaultReplyTimeoutMs = 30000;

    virtual ~CModemSession() = default;

    // Each returns 1 or 0 as its exchange with the modem decides; an exchange that fails with
    // "ERROR", or whose reply stops for longer than the reply time limit, closes the port.
    int BeginFaxMode();
    int QueryCallCount();
    int SelectCall(int call, CallInfo& info, DcsParams& dcs);
    int RequestPage(DcsParams& dcs, uint16_t& pageSize, int16_t& hangupStatus);
    // Returns the "+FET:" code (2 when none arrived).
    int ReceivePageData(size_t capacity, int call, int pageIndex, ReceivedPage& page);
    int DeleteStoredCalls();
    int EndFaxMode();

    bool IsOpen() const { return port.IsOpen(); }
    // Why each port failed in the last BeginFaxMode that found no modem (CComPort::Failures).
    const std::string& PortFailures() const { return port.Failures(); }
    // How long a reply may stay silent before the exchange fails.
    void SetReplyTimeout(int milliseconds) { replyTimeoutMs = milliseconds; }

    int32_t callCount = 0;

private:
    enum { kSilent = -1 };
    using TokenHandler = std::function<void(std::string_view token)>;

    int Exchange(const char* command, int pauseMs, const std::vector<std::string_view>& finals,
                 const TokenHandler& onOther = nullptr);
    int ScanReplies(std::string text, const std::vector<std::string_view>& finals, const TokenHandler& onOther);
    int ReadWithin(void* buffer, int maximum);
    bool StreamPage(PageStream& stream, CProgressBar& progress, int progressMaximum, std::string& tail);
    int ScanPageStatus(std::string tail, PageStatus& status);

    CComPort port;
    int replyTimeoutMs = kDefaultReplyTimeoutMs;
};
