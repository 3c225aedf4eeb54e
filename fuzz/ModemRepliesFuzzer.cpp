// The scanning of modem replies on arbitrary bytes: the split into tokens and the reading of
// every class 2 report field from every token.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReplyScan.h"
#include "ReportFields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const std::string& token : SplitReply(bytes)) {
        CallInfo call;
        DcsParams dcs;
        ReadDuration(token);
        ReadFaxNumber(token, call);
        ReadDcs(token, dcs);
        ReadHangupStatus(token);
        ReadPageSize(token);
        ReadPageStatus(token);
        ReadPageEnd(token);
        if (call.faxNumber[sizeof call.faxNumber - 1] != 0) {
            __builtin_trap(); // the station id is always terminated
        }
    }
    SplitListing(bytes);
    return 0;
}
