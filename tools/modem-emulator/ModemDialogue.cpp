/*
 * Emulates the modem's AT dialogue as a state machine with no I/O. Receive feeds bytes to
 * ReceiveByte, which gathers a line until CR and hands it to Answer; Answer routes it to the fax,
 * listing and stored-string handlers. Fax retrieval needs AT+PFAX=1, then AT+PCALL=n, then one
 * AT+FDR per page; AT+FDR arms awaitingDc2 so that a DC2 as the very next byte makes SendPage
 * return the page. The talking, streaming and silent flags change what Unprompted and ReceiveByte
 * give back. HangUp clears the line and the awaiting, talking and streaming flags but keeps
 * silent, the fax mode and the selected call.
 */
#include "ModemDialogue.h"

#include <algorithm>
#include <cctype>

namespace {
constexpr char kDle = 0x10;
constexpr char kEtx = 0x03;
constexpr char kDc2 = 0x12;

std::string Framed(const std::string& text)
{
    return "\r\n" + text + "\r\n";
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool StartsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A decimal number that makes up the whole text; -1 otherwise.
int WholeNumber(const std::string& text)
{
    // The 6-digit cap keeps std::stoi from overflowing; "007" gives 7, while "" or "1a" give -1.
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return -1;
    return std::stoi(text);
}

std::string DcsValue(const EmulatedPage* page)
{
    // A null page (a call without pages) reports vr 0.
    const int vr = page && page->fine ? 1 : 0;
    return std::to_string(vr) + ",5,0,2,0,0,0,0";
}
} // namespace

ModemDialogue::ModemDialogue(std::vector<EmulatedCall> calls, ModemOptions options)
    : calls(std::move(calls))
    , options(std::move(options))
    , storedStrings(this->options.storedStrings)
{
}

std::string ModemDialogue::Receive(std::string_view bytes)
{
    std::string reply;
    for (char byte : bytes)
        reply += ReceiveByte(byte);
    return reply;
}

void ModemDialogue::HangUp()
{
    awaitingDc2 = false;
    talking = false;
    streaming = false;
    line.clear();
}

std::string ModemDialogue::Unprompted()
{
    // Talking wins over streaming; each call yields one RING, so Serve sends one per loop pass.
    if (talking)
        return Framed("RING");
    if (streaming)
        return std::string(1024, '\0') + std::string(1024, '\x18'); // lines that never end in DLE ETX
    return {};
}

std::string ModemDialogue::ReceiveByte(char byte)
{
    // Once silent, every byte is dropped, echo included, and nothing clears the flag.
    if (silent)
        return {};
    // Only the byte right after CONNECT is checked; any other byte disarms the wait and is handled
    // as ordinary input, so the page waits for another AT+FDR.
    if (awaitingDc2) {
        awaitingDc2 = false;
        if (byte == kDc2)
            return SendPage();
    }
    // The echo goes out ahead of any result, as a modem echoes each character before answering.
    std::string reply = options.echo ? std::string(1, byte) : std::string();
    if (byte == '\r') {
        std::string complete;
        complete.swap(line);
        reply += Answer(complete);
    } else if (byte != '\n' && line.size() < 256) {
        line += byte;
    }
    return reply;
}

std::string ModemDialogue::Answer(const std::string& received)
{
    if (received.empty())
        return {};
    // Every non-empty line is recorded as typed, before uppercasing, including lines that get no
    // reply.
    commands.push_back(received);
    const std::string command = Upper(received);
    // Lines not starting with AT get no reply at all, not even ERROR.
    if (!StartsWith(command, "AT"))
        return {};
    // Checked first, so the knobs can refuse even a plain AT.
    if (Refused(command))
        return Framed("ERROR");
    if (!options.talkForeverAfter.empty() && command == Upper(options.talkForeverAfter)) {
        talking = true;
        return {};
    }
    if (command == "AT")
        return Framed("OK");
    if (command == "AT+PFAX=1" || command == "AT+PFAX=0") {
        // Selecting the mode again also drops the selected call, so AT+FDR then needs a new
        // AT+PCALL=n.
        faxMode = command.back() == '1';
        selectedCall = 0;
        return Framed("OK");
    }
    if (command == "AT&V")
        return Listing();
    if (StartsWith(command, "AT&Z"))
        return StoreString(received);
    if (StartsWith(command, "AT+PCALL=") || command == "AT+FDR" || command == "AT+PKILL")
        return faxMode ? AnswerFaxCommand(command) : Framed("ERROR");
    return Framed("ERROR");
}

std::string ModemDialogue::AnswerFaxCommand(const std::string& command)
{
    if (command == "AT+PCALL=?") {
        // The reduction applies to the first count only: with 3 calls and uncountedCalls 1 the
        // first reply is 2 and later ones 3; std::max keeps it from going below 0.
        const int uncounted = counted ? 0 : options.uncountedCalls;
        counted = true;
        return Framed(std::to_string(std::max(0, static_cast<int>(calls.size()) - uncounted))) + Framed("OK");
    }
    if (StartsWith(command, "AT+PCALL="))
        return SelectCall(command.substr(9));
    if (command == "AT+FDR")
        return RequestPage();
    // AT+PKILL is the only command that reaches this point.
    calls.clear(); // AT+PKILL
    selectedCall = 0;
    return Framed("OK");
}

std::string ModemDialogue::SelectCall(const std::string& number)
{
    // The text after "AT+PCALL="; "AT+PCALL=2" selects calls[1], while "0", "4" of three calls, or
    // "x" give ERROR.
    const int n = WholeNumber(number);
    if (n < 1 || n > static_cast<int>(calls.size()))
        return Framed("ERROR");
    selectedCall = n;
    nextPage = 0;
    const EmulatedCall& call = calls[n - 1];
    // +FDCS here reports the first page's resolution.
    const EmulatedPage* first = call.pages.empty() ? nullptr : &call.pages.front();
    const std::string stationId = options.quotedStationId ? "\"" + call.stationId + "\"" : call.stationId;
    return Framed("+FCON") + Framed(Report("+FTIME", std::to_string(call.duration)))
        + Framed(Report("+FTSI", stationId)) + Framed(Report("+FDCS", DcsValue(first))) + Framed("OK");
}

std::string ModemDialogue::RequestPage()
{
    if (selectedCall == 0)
        return Framed("ERROR");
    const EmulatedCall& call = calls[selectedCall - 1];
    // Past the last page, or for a call without pages, each AT+FDR reports the call's hang-up
    // status.
    if (nextPage >= call.pages.size())
        return Framed(Report("+FHNG", std::to_string(call.hangupStatus))) + Framed("OK");
    const EmulatedPage& page = call.pages[nextPage];
    // Rounds up: 1025 bytes gives 2, 1024 gives 1.
    const size_t kilobytes = (page.data.size() + 1023) / 1024;
    awaitingDc2 = true;
    return Framed("+FCFR") + Framed(Report("+FDCS", DcsValue(&page))) + Framed(Report("+FSIZE", std::to_string(kilobytes)))
        + Framed("CONNECT");
}

std::string ModemDialogue::SendPage()
{
    // An endless page leaves nextPage unchanged; Unprompted then supplies the data.
    if (options.endlessPage) {
        streaming = true;
        return {};
    }
    const EmulatedCall& call = calls[selectedCall - 1];
    const EmulatedPage& page = call.pages[nextPage++];
    // Computed after the increment, so the last page gets +FET 2.
    const bool last = nextPage == call.pages.size();
    std::string stream = EscapePage(page.data)
        + Framed(Report("+FPTS", "1," + std::to_string(CountCodedLines(page.data)) + ",0,0"))
        + Framed(Report("+FET", last ? "2" : "0")) + Framed(options.pageStatusError ? "ERROR" : "OK");
    // The limit counts the whole stream, escapes and status lines included; a limit of 100 cuts
    // the page after 100 bytes, and 0 sends nothing, and the modem then stays silent.
    if (options.silentAfterPageBytes >= 0 && stream.size() > size_t(options.silentAfterPageBytes)) {
        stream.resize(options.silentAfterPageBytes);
        silent = true; // nothing more ever leaves the modem
    }
    return stream;
}

// The commands that the test knobs make fail.
bool ModemDialogue::Refused(const std::string& command) const
{
    // Compares with the uppercased command, so lowercase input is refused as well.
    if ((options.probeError && command == "AT") || (options.callCountError && command == "AT+PCALL=?"))
        return true;
    // With refusedSlot 2, any "AT&Z2=..." is refused; "AT&Z2" without '=' falls through to
    // StoreString.
    if (options.refusedSlot != 0 && StartsWith(command, "AT&Z" + std::to_string(options.refusedSlot) + "="))
        return true;
    // Each refused entry is uppercased too, so it may be given in any case.
    return std::any_of(options.refusedCommands.begin(), options.refusedCommands.end(),
        [&](const std::string& refused) { return Upper(refused) == command; });
}

std::string ModemDialogue::Report(const std::string& name, const std::string& value) const
{
    return name + (options.reportBlank ? ": " : ":") + value;
}

std::string ModemDialogue::Listing() const
{
    // The profile line ends in CR LF without a leading CR LF, unlike a framed reply.
    std::string listing = Framed("ACTIVE PROFILE:") + "B1 E1 L2 M1 Q0 V1 X4 &C1 &D2\r\n" + Framed("STORED STRINGS:");
    switch (options.listingLayout) {
    case ListingLayout::OnePerLine:
        // Lists slots 1 to 3 only; the unlisted slot leaves no line at all.
        for (int slot = 1; slot <= 3; ++slot)
            if (slot != options.unlistedSlot)
                listing += ListingItem(slot) + "\r\n";
        break;
    case ListingLayout::TwoColumns:
        // Two rows, slots 0 and 1 then 2 and 3; a left item is padded to 33 characters, or one
        // blank past its length when longer, and an empty left item starts its row unpadded.
        for (int slot = 0; slot <= 2; slot += 2) {
            std::string left = ListingItem(slot);
            if (!left.empty())
                left.resize(std::max(kListingColumn, left.size() + 1), ' ');
            listing += left + ListingItem(slot + 1) + "\r\n";
        }
        break;
    case ListingLayout::OneLine: {
        std::string line;
        // Items are joined by single blanks; an unlisted slot leaves no gap.
        for (int slot = 0; slot <= 3; ++slot)
            if (const std::string item = ListingItem(slot); !item.empty())
                line += (line.empty() ? "" : " ") + item;
        listing += line + "\r\n";
        break;
    }
    }
    return listing + Framed("OK");
}

// "n=text" ("&Zn=text"); slot 0, a number the program does not use, is always empty; an
// unlisted slot gives nothing.
std::string ModemDialogue::ListingItem(int slot) const
{
    // The slot != 0 test keeps unlistedSlot 0, meaning none, from hiding slot 0.
    if (slot != 0 && slot == options.unlistedSlot)
        return {};
    return (options.listingWithZ ? "&Z" : "") + std::to_string(slot) + "="
        + (slot == 0 ? std::string() : storedStrings[slot - 1]);
}

// "AT&Zn=text", the text kept as typed.
std::string ModemDialogue::StoreString(const std::string& command)
{
    // Only positions 4 and 5 are checked, on the text as typed, so "at&z2=Abc" stores "Abc" in
    // slot 2; "AT&Z4=x" and "AT&Z2" give ERROR, and "AT&Z1=" stores an empty string.
    if (command.size() < 6 || command[5] != '=' || command[4] < '1' || command[4] > '3')
        return Framed("ERROR");
    const int slot = command[4] - '0';
    storedStrings[slot - 1] = command.substr(6);
    return Framed("OK");
}

std::string EscapePage(const std::vector<uint8_t>& data)
{
    std::string stream;
    stream.reserve(data.size() + data.size() / 16 + 2);
    for (uint8_t byte : data) {
        // A DLE in the data is sent twice: bytes 10 41 become 10 10 41, and the closing 10 03
        // follows.
        if (byte == kDle)
            stream += kDle;
        stream += static_cast<char>(byte);
    }
    stream += kDle;
    stream += kEtx;
    return stream;
}

int CountCodedLines(const std::vector<uint8_t>& data)
{
    int runs = 0;      // runs of back-to-back EOLs: one in front of each line, one closing
    int zeros = 0;
    bool afterEol = false; // no line data since the last EOL
    for (uint8_t byte : data)
        for (int bit = 0; bit < 8; ++bit) {
            // Bits are taken least significant first, counting zeros until the next one bit.
            if (!(byte & (1 << bit))) {
                ++zeros;
                continue;
            }
            // A one bit after at least 11 zeros ends an EOL code.
            const bool eol = zeros >= 11;
            // An EOL starts a new run unless it follows another EOL after exactly 11 zeros, which
            // continues the run.
            runs += eol && !(afterEol && zeros == 11);
            afterEol = eol;
            zeros = 0;
        }
    // Subtracts the closing RTC run: EOL, line, EOL, line, then six back-to-back EOLs make 3 runs
    // and 2 lines; data without EOLs gives 0.
    return std::max(0, runs - 1);
}
