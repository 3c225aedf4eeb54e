// The scanning of modem replies on arbitrary bytes cut into reads of arbitrary sizes: reply
// lines carried across reads, every class 2 report of every exchange read from every line, and
// the slots of an AT&V listing, where a text the listing does not cut must come back whole.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReplyScan.h"
#include "ReportFields.h"
#include "ModemStrings.h"

namespace {

// A text that the listing does not cut, without blanks at its end, comes back whole from an
// item between others on one line.
void CheckListedText(std::string_view line)
{
    if (CutByListing(line) || (!line.empty() && (line.back() == ' ' || line.back() == '\t')))
        return;
    ListedSlots listed;
    TakeListingLine("0= 1=" + std::string(line) + " 3=", listed);
    if (listed.forwarding != line) {
        __builtin_trap();
    }
}

void ReadReports(std::string_view line, ListedSlots& slots)
{
    CallInfo call;
    DcsParams dcs;
    PageStatus status;
    uint16_t pageSize = 0;
    int16_t hangupStatus = 0;
    int32_t pageEnd = 0;
    TakeCallReport(line, call, dcs);
    TakePageRequestReport(line, dcs, pageSize, hangupStatus);
    TakePageStatusReport(line, status, pageEnd);
    ReadCallCount(line);
    TakeListingLine(line, slots);
    CheckListedText(line);
    if (call.faxNumber[sizeof call.faxNumber - 1] != 0) {
        __builtin_trap(); // the station id is always terminated
    }
}

} // namespace

// The first byte sets the size of the reads (1 to 256 bytes), the rest is what the modem sent.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t readSize = size_t(data[0]) + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    ListedSlots slots;
    ReplyScanner scanner({"OK", "ERROR"}, [&](std::string_view line) { ReadReports(line, slots); });
    for (size_t at = 0; at < bytes.size(); at += readSize) {
        const std::string_view read = bytes.substr(at, readSize);
        for (const std::string& token : SplitReply(read)) {
            ReadReports(token, slots);
        }
        if (scanner.Take(read) != ReplyScanner::kUnfinished) {
            scanner = ReplyScanner({"OK", "ERROR"}, [&](std::string_view line) { ReadReports(line, slots); });
        }
    }
    ModemSettings settings;
    ApplyListedSlots(slots, settings);
    return 0;
}
