/*
 * Talks to the modem through a CComPort. Detection scans for a modem and, when one is found, reads
 * its stored slots back with AT&V into ModemSettings. Setup opens the first port that opens at
 * 19200 baud and writes three strings into slots 1 to 3 with AT&Z, and each slot must be answered
 * with OK before the next is sent. ReadBack and SendSetup close the port when they finish.
 */
#include "ModemSetup.h"

#include "ModemDetect.h"
#include "Pause.h"
#include "ReplyScan.h"
#include "SetupStrings.h"
#include "StringTable.h"

#include <algorithm>

namespace {

constexpr int SETUP_BAUD = 19200;

void SendCommand(CComPort& port, const std::string& command)
{
    port.Write(command.data(), static_cast<int>(command.size()));
}

// The modem must start its answer within 500 ms; any token but "OK" is skipped, and a read
// that brings nothing ends the wait unsuccessfully.
bool WaitForOk(CComPort& port)
{
    Pause(500);
    char buffer[80];
    while (true) {
        const int count = port.Read(buffer, sizeof buffer);
        if (count == 0)
            return false;
        // One read may carry several lines, so the reply is split into tokens and any one of them
        // may be the OK.
        const auto tokens = SplitReply(std::string_view(buffer, count));
        if (std::any_of(tokens.begin(), tokens.end(), [](const std::string& token) { return IsFinal(token, "OK"); }))
            return true;
    }
}

bool StoreSlot(CComPort& port, int slot, const std::string& text)
{
    SendCommand(port, "AT&Z" + std::to_string(slot) + "=" + text + "\r");
    return WaitForOk(port);
}

bool OpenFirstAnsweringPort(CComPort& port)
{
    // Tries ports 1 to 4 in order and keeps the first that opens at 19200 baud; whether a modem
    // answers on it is only learned from the AT&Z replies.
    for (int number = 1; number <= 4; ++number)
        if (port.Open(number, SETUP_BAUD))
            return true;
    return false;
}

} // namespace

int DetectModem(CComPort& port, ModemSettings& settings, const std::function<void(int)>& onTryPort)
{
    const int found = ScanForModem(port, onTryPort);
    if (found > 0)
        ReadBack(port, settings);
    return found;
}

void ReadBack(CComPort& port, ModemSettings& settings)
{
    SendCommand(port, "AT&V\r");
    Pause(1000);
    ListedSlots slots;
    char buffer[1024];
    // Reads until a read brings nothing, feeding each chunk into the same ListedSlots so a listing
    // split across reads is still gathered whole.
    for (int count; (count = port.Read(buffer, sizeof buffer)) > 0;)
        ScanListingRead(std::string_view(buffer, count), slots);
    // The port is closed before the gathered slots are copied into the settings.
    port.Close();
    ApplyListedSlots(slots, settings);
}

SetupResult SendSetup(CComPort& port, const std::string& forwarding, const std::string& pager,
                      const std::string& parameters)
{
    if (!OpenFirstAnsweringPort(port))
        return SetupResult::NoModem;
    // && stops at the first refusal: if slot 1 gets no OK, slots 2 and 3 are never sent, and the
    // result is Refused.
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
    // NoModem, and any value the switch does not name, gives IDS_MODEM_IN_USE.
    return IDS_MODEM_IN_USE;
}
