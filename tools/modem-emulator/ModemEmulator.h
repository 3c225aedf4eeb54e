// A stand-in for the stand-alone fax modem: it serves a pseudo-terminal and answers there as
// the modem does, so the real serial code can be driven in tests and demonstrations.
//
// Usage: describe the stored calls, construct, Start(), point the settings' [Ports] COMn at
// DevicePath(), run the program's dialogue, then look at Commands() or StoredString().
// Several emulators can run at once; each has its own terminal and thread.
//
// The dialogue (every reply framed "\r\n<text>\r\n", every command echoed as typed unless
// the echo is off; the reports as below unless ModemOptions ask for other modems' forms):
//   AT                 OK
//   AT+PFAX=1 / =0     OK; enters / leaves the fax-retrieval mode
//   AT+PCALL=?         the number of stored calls on a line of its own, then OK
//   AT+PCALL=n         +FCON, +FTIME: d, +FTSI: "id", +FDCS: vr,5,0,2,0,0,0,0, OK;
//                      ERROR when n is not a stored call
//   AT+FDR             +FCFR, +FDCS: ..., +FSIZE: kB, CONNECT when a page is left; after the
//                      DC2 byte (0x12) the DLE-escaped page, DLE ETX, +FPTS: 1,lines,0,0,
//                      +FET: 0 (more pages) or 2 (last page), OK.
//                      +FHNG: status and OK when no page is left.
//   AT+PKILL           deletes every stored call; OK
//   AT&V               a listing whose stored strings stand as the items "1=...", "2=..."
//                      and "3=..." ("&Z1=..." on request), set out as ModemOptions::listingLayout
//                      says, then OK
//   AT&Zn=text         stores the text (as typed) in slot n (1 to 3); OK
// AT+PCALL, AT+FDR and AT+PKILL answer ERROR outside the fax-retrieval mode, AT+FDR also
// before a call was selected; any other AT command answers ERROR, and so does every command
// that the ModemOptions knobs refuse. Replies are written at once, well within the program's
// fixed pauses. A reply can be longer than one 80-byte read (AT+PCALL=n with a long station
// id), as it would be from the modem itself. A program that drops the line while a page is
// requested finds the modem back in command mode.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct EmulatedPage {
    std::vector<uint8_t> data; // one-dimensional T.4, least significant bit first, unescaped
    bool fine = false;         // reported as vr 1 in +FDCS
};

struct EmulatedCall {
    std::string stationId = "+1 555 0100";
    int duration = 60;     // seconds, +FTIME
    int hangupStatus = 0;  // +FHNG
    std::vector<EmulatedPage> pages;
};

// How AT&V sets out the stored strings, as different modems do.
enum class ListingLayout {
    OnePerLine, // "1=...", "2=...", "3=..." each on a line of its own
    TwoColumns, // "0=" and "1=...", then "2=..." and "3=...", each item padded to kListingColumn
    OneLine,    // "0= 1=... 2=... 3=..." on one line
};
constexpr size_t kListingColumn = 33; // an item's width in two columns: "n=" and 31 characters

struct ModemOptions {
    bool echo = true;               // commands are echoed as typed
    bool probeError = false;        // "AT" answers ERROR
    bool callCountError = false;    // AT+PCALL=? answers ERROR
    int uncountedCalls = 0;         // the first AT+PCALL=? leaves out this many of the stored calls,
                                    // as if they came in after it; later ones count them all
    int refusedSlot = 0;            // AT&Z with this slot answers ERROR (0: none)
    int unlistedSlot = 0;           // AT&V leaves this slot out of its listing (0: none)
    ListingLayout listingLayout = ListingLayout::OnePerLine;
    bool listingWithZ = false;      // AT&V names the items "&Z1=" instead of "1="
    bool reportBlank = true;        // a blank after a report's colon ("+FTIME: 60", not "+FTIME:60")
    bool quotedStationId = true;    // +FTSI: "id", not +FTSI: id
    std::vector<std::string> refusedCommands; // further whole commands that answer ERROR ("AT+PKILL")
    bool pageStatusError = false;   // the page status ends with ERROR instead of OK
    bool unevenPieces = false;      // output in random pieces with small delays
    int bytesPerSecond = 0;         // output leaves at this pace, as over a slow line (0: at once)
    long silentAfterPageBytes = -1; // after this many bytes of a page's stream, fall silent for good
    std::string talkForeverAfter;   // this whole command gets no final result, only "RING" lines without end
    bool endlessPage = false;       // the page data never reaches DLE ETX; it streams until hang-up
    std::string holdAfter;          // every reply holding this text stops behind it for holdMs
    int holdMs = 0;
    std::array<std::string, 3> storedStrings; // slots 1 to 3 before any AT&Z
};

class ModemDialogue;

class ModemEmulator {
public:
    explicit ModemEmulator(std::vector<EmulatedCall> calls, ModemOptions options = {});
    ~ModemEmulator();
    ModemEmulator(const ModemEmulator&) = delete;
    ModemEmulator& operator=(const ModemEmulator&) = delete;

    // Creates the pseudo-terminal and starts answering; false when none can be had.
    bool Start();
    void Stop();

    // The terminal device that the program opens as its serial port.
    const std::string& DevicePath() const { return devicePath; }

    // Every command line received (without its CR), in order, as typed.
    std::vector<std::string> Commands() const;
    int StoredCallCount() const;
    // Slot 1 to 3.
    std::string StoredString(int slot) const;

private:
    void Serve();
    bool Send(const std::string& bytes);
    bool SendPieces(const std::string& bytes);
    bool SendPaced(const std::string& bytes);
    bool WriteAll(const char* bytes, size_t length);

    std::unique_ptr<ModemDialogue> dialogue;
    mutable std::mutex dialogueMutex;
    bool unevenPieces;
    int bytesPerSecond;
    std::string holdAfter;
    int holdMs;
    int master = -1;
    std::string devicePath;
    std::atomic<bool> stopping { false };
    std::thread server;
};

// Page data of a sample file; empty when it cannot be read.
std::vector<uint8_t> ReadPageFile(const std::string& path);

// Calls described by a manifest: one call per line, "duration hangup "station id" page...",
// each page a file name relative to the manifest, prefixed "fine:" for fine resolution.
// Blank lines and lines starting with '#' are skipped. False with a message in `error` when
// a line or a page file is bad.
bool LoadCallManifest(const std::string& path, std::vector<EmulatedCall>& calls, std::string& error);
