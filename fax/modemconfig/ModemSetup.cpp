#include "ModemSetup.h"

#include "ModemDetect.h"
#include "ModemStrings.h"
#include "Pause.h"
#include "ReplyReader.h"
#include "StringTable.h"

namespace {

constexpr int SETUP_BAUD = 19200;
// A reply is over when nothing more arrives for this long, and may take at most kReplyLimitMs
// however much the modem keeps sending.
constexpr int kQuietMs = 200;
constexpr int kReplyLimitMs = 10000;

// Reads the reply into `reply` until it ends; the index of its final result code, or
// ReplyScanner::kUnfinished when the modem went quiet or the time limit passed first.
int ReadReply(CComPort& port, ReplyScanner& reply, int readSize)
{
    const int final = ReplyReader(port).ReadReply(reply, {}, readSize, kQuietMs, kReplyLimitMs);
    return final >= 0 ? final : ReplyScanner::kUnfinished;
}

void SendCommand(CComPort& port, const std::string& command)
{
    port.Write(command.data(), static_cast<int>(command.size()));
}

// The modem must start its answer within 500 ms; any line but "OK" is skipped, and a reply
// that ends otherwise (a quiet line, "ERROR") is unsuccessful.
bool WaitForOk(CComPort& port)
{
    Pause(500);
    ReplyScanner reply({"OK", "ERROR"});
    return ReadReply(port, reply, 80) == 0;
}

bool StoreSlot(CComPort& port, int slot, const std::string& text)
{
    SendCommand(port, "AT&Z" + std::to_string(slot) + "=" + text + "\r");
    return WaitForOk(port);
}

} // namespace

Detection DetectModem(CComPort& port, ModemSettings& settings, const std::function<void(int)>& onTryPort)
{
    Detection detection;
    detection.port = ScanForModem(port, onTryPort);
    if (detection.port > 0) {
        const ListedSlots listing = ReadBack(port, settings);
        detection.listingWhole = listing.Whole();
        detection.listed = {listing.forwarding.has_value(), listing.pager.has_value(), listing.parameters.has_value()};
    }
    return detection;
}

ListedSlots ReadBack(CComPort& port, ModemSettings& settings)
{
    SendCommand(port, "AT&V\r");
    Pause(1000);
    ListedSlots slots;
    ReplyScanner listing({"OK"}, [&slots](std::string_view line) { TakeListingLine(line, slots); });
    slots.ended = ReadReply(port, listing, 1024) == 0;
    port.Close();
    ApplyListedSlots(slots, settings);
    return slots;
}

SetupResult SendSetup(CComPort& port, const std::string& forwarding, const std::string& pager,
                      const std::string& parameters)
{
    if (OpenFirstModem(port, SETUP_BAUD) < 0)
        return SetupResult::NoModem;
    const bool stored = StoreSlot(port, 1, forwarding) && StoreSlot(port, 2, pager) && StoreSlot(port, 3, parameters);
    port.Close();
    return stored ? SetupResult::Stored : SetupResult::Refused;
}

int SetupResultMessage(SetupResult result)
{
    switch (result) {
    case SetupResult::Stored:
        return IDS_SETUP_COMPLETES;
    case SetupResult::Refused:
        return IDS_SETUP_FAILS;
    case SetupResult::NoModem:
        break;
    }
    return IDS_MODEM_IN_USE;
}
