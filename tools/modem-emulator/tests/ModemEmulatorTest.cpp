// The emulator seen through its terminal by a bare client: the exact framed replies, the
// page transfer, the test knobs.
#include "ModemEmulator.h"
#include "TerminalClient.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// DLE marks an escape in the page stream. DLE ETX ends the page data, and DLE followed by any
// other byte stands for that byte, which is how Unescape reads it.
const std::string kDle = "\x10";
const std::string kEtx = "\x03";
// DC2 is what the client sends after CONNECT to start the page data.
const std::string kDc2 = "\x12";

std::vector<EmulatedCall> SampleCalls()
{
    std::vector<EmulatedCall> calls;
    std::string error;
    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros compile only in functions
    // that return void. On failure the test goes on with an empty list.
    EXPECT_TRUE(LoadCallManifest(MODEM_SAMPLES_DIR "/calls.txt", calls, error)) << error;
    return calls;
}

std::string Framed(const std::string& text)
{
    // Every line the emulator writes is framed as CR LF, the text, CR LF. So Framed("OK") is
    // exactly the bytes the client sees for an OK result.
    return "\r\n" + text + "\r\n";
}

// The page bytes up to DLE ETX with the escaping removed; the rest of the stream in `tail`.
std::vector<uint8_t> Unescape(const std::string& stream, std::string& tail)
{
    std::vector<uint8_t> data;
    // Example: A, DLE, DLE, B, DLE, ETX, then "OK" gives data A, DLE, B and tail "OK". A DLE as
    // the very last byte adds nothing and ends the loop, so that case also ends in the no-ETX
    // tail.
    for (size_t i = 0; i < stream.size(); ++i) {
        if (stream[i] != kDle[0]) {
            data.push_back(stream[i]);
            continue;
        }
        ++i;
        if (i < stream.size() && stream[i] == kEtx[0]) {
            tail = stream.substr(i + 1);
            return data;
        }
        if (i < stream.size())
            data.push_back(stream[i]);
    }
    // A visible marker instead of an empty tail makes any comparison of the tail fail when the
    // stream never ended its page.
    tail = "(no DLE ETX)";
    return data;
}

// Requests and receives the next page of the selected call.
std::string ReceivePageStream(TerminalClient& client)
{
    client.Send(kDc2);
    // The page data comes first and the status lines follow it. Waiting for the final OK or ERROR
    // collects both in one string, and the ERROR ending covers the pageStatusError case.
    return client.ReceiveUntil({ "\r\nOK\r\n", "\r\nERROR\r\n" });
}

// Builds the emulator from the calls and options, then starts it. The member is constructed before
// the body runs, so Start acts on the finished emulator. A failed start is recorded, but the test
// goes on.
struct Running {
    explicit Running(std::vector<EmulatedCall> calls, ModemOptions options = {})
        : modem(std::move(calls), options)
    {
        EXPECT_TRUE(modem.Start());
    }
    ModemEmulator modem;
};
} // namespace

TEST(ModemEmulator, AnswersEveryCommandOfADownloadWithTheExactFramedReply)
{
    Running running(SampleCalls());
    TerminalClient client(running.modem.DevicePath());
    ASSERT_TRUE(client.IsOpen());

    // The two negotiated-parameter lines differ only in their first field, which follows the fine
    // flag of the call: call 2 is reported as standard, call 3 as fine.
    const std::string dcsStandard = Framed("+FDCS: 0,5,0,2,0,0,0,0");
    const std::string dcsFine = Framed("+FDCS: 1,5,0,2,0,0,0,0");
    const struct {
        std::string command;
        std::string reply; // after the echo of the command and its CR
    } dialogue[] = {
        { "AT", Framed("OK") },
        { "AT+PFAX=1", Framed("OK") },
        { "AT+PCALL=?", Framed("3") + Framed("OK") },
        { "AT+PCALL=2", Framed("+FCON") + Framed("+FTIME: 12") + Framed("+FTSI: \"+44 20 7946 0000\"") + dcsStandard + Framed("OK") },
        { "AT+FDR", Framed("+FHNG: 0") + Framed("OK") },
        { "AT+PCALL=3", Framed("+FCON") + Framed("+FTIME: 30") + Framed("+FTSI: \"Halvane Office Fax01\"") + dcsFine + Framed("OK") },
        { "AT+FDR", Framed("+FCFR") + dcsFine + Framed("+FSIZE: 5") + Framed("CONNECT") },
    };
    // Each reply is checked whole: the echo of the command with its CR, then the framed lines.
    // Call 2 has no pages, so its AT+FDR goes straight to +FHNG. Call 3 has one page, so AT+FDR
    // announces it and ends with CONNECT, after which the page is fetched with DC2. +FSIZE: 5 is
    // the page size in kilobytes rounded up, by the rule worked out in the next test.
    for (const auto& step : dialogue)
        EXPECT_EQ(client.Exchange(step.command), step.command + "\r" + step.reply) << step.command;

    std::string tail;
    const std::string stream = ReceivePageStream(client);
    EXPECT_EQ(Unescape(stream, tail), ReadPageFile(MODEM_SAMPLES_DIR "/page3-fine.g3"));
    // The 88 in +FPTS is the number of coded lines of this page, the same count the sample-page
    // test checks. +FET: 2 marks the last page of a call, while +FET: 0 marks a page with more to
    // come.
    EXPECT_EQ(tail, Framed("+FPTS: 1,88,0,0") + Framed("+FET: 2") + Framed("OK"));

    // With no pages left, the next AT+FDR ends the call with +FHNG. AT+PKILL then deletes every
    // stored call, so the count drops from 3 to 0, both on the line and in the emulator.
    EXPECT_EQ(client.Exchange("AT+FDR"), "AT+FDR\r" + Framed("+FHNG: 0") + Framed("OK"));
    EXPECT_EQ(client.Exchange("AT+PKILL"), "AT+PKILL\r" + Framed("OK"));
    EXPECT_EQ(client.Exchange("AT+PCALL=?"), "AT+PCALL=?\r" + Framed("0") + Framed("OK"));
    EXPECT_EQ(client.Exchange("AT+PFAX=0"), "AT+PFAX=0\r" + Framed("OK"));
    EXPECT_EQ(running.modem.StoredCallCount(), 0);
}

TEST(ModemEmulator, PagesUnescapeToTheSampleFilesAlsoWhenDeliveredInUnevenPieces)
{
    // Each pass builds a fresh emulator, so the even and uneven deliveries start from the same
    // state.
    for (const bool uneven : { false, true }) {
        ModemOptions options;
        options.unevenPieces = uneven;
        Running running(SampleCalls(), options);
        TerminalClient client(running.modem.DevicePath());
        client.Exchange("AT+PFAX=1");
        client.Exchange("AT+PCALL=1");
        const struct {
            const char* file;
            const char* pageEnd;
        } pages[] = { { "/page1.g3", "+FET: 0" }, { "/page2.g3", "+FET: 2" } };
        for (const auto& page : pages) {
            const std::vector<uint8_t> sample = ReadPageFile(std::string(MODEM_SAMPLES_DIR) + page.file);
            // The expected +FSIZE is the page size in kilobytes rounded up: 2049 bytes give (2049
            // + 1023) / 1024 = 3.
            const std::string size = std::to_string((sample.size() + 1023) / 1024);
            EXPECT_EQ(client.Exchange("AT+FDR"), "AT+FDR\r" + Framed("+FCFR") + Framed("+FDCS: 0,5,0,2,0,0,0,0") + Framed("+FSIZE: " + size) + Framed("CONNECT"));
            std::string tail;
            EXPECT_EQ(Unescape(ReceivePageStream(client), tail), sample) << page.file << " uneven " << uneven;
            // Call 1 has two pages. The first ends with +FET: 0 and the second, its last, with
            // +FET: 2. The status may hold other lines, so only the presence of this one and the
            // final OK are checked.
            EXPECT_NE(tail.find(Framed(page.pageEnd)), std::string::npos) << tail;
            EXPECT_TRUE(tail.ends_with(Framed("OK"))) << tail;
        }
        // After the last page, one more AT+FDR hangs up.
        EXPECT_EQ(client.Exchange("AT+FDR"), "AT+FDR\r" + Framed("+FHNG: 0") + Framed("OK"));
    }
}

TEST(ModemEmulator, RefusesCommandsOutOfPlaceAndOnRequest)
{
    // These cases show that AT+PCALL needs fax mode to be on, a number from 1 to the stored count
    // of 3, and nothing after the number. They also show that refusedCommands matches without
    // regard to case and refuses only the listed command, and that lower-case commands are
    // accepted.
    const struct {
        const char* name;
        ModemOptions options;
        std::vector<std::string> before;
        std::string command;
        std::string reply;
    } cases[] = {
        { "probe error", { .probeError = true }, {}, "AT", "ERROR" },
        { "call count error", { .callCountError = true }, { "AT+PFAX=1" }, "AT+PCALL=?", "ERROR" },
        { "count outside fax mode", {}, {}, "AT+PCALL=?", "ERROR" },
        { "count after fax mode ended", {}, { "AT+PFAX=1", "AT+PFAX=0" }, "AT+PCALL=?", "ERROR" },
        { "call 0", {}, { "AT+PFAX=1" }, "AT+PCALL=0", "ERROR" },
        { "call beyond the stored", {}, { "AT+PFAX=1" }, "AT+PCALL=4", "ERROR" },
        { "call not a number", {}, { "AT+PFAX=1" }, "AT+PCALL=1x", "ERROR" },
        { "page before a call", {}, { "AT+PFAX=1" }, "AT+FDR", "ERROR" },
        { "kill outside fax mode", {}, {}, "AT+PKILL", "ERROR" },
        { "unknown command", {}, {}, "AT+XYZ", "ERROR" },
        { "refused slot", { .refusedSlot = 2 }, {}, "AT&Z2=555,,#42#,", "ERROR" },
        { "slot 4", {}, {}, "AT&Z4=1", "ERROR" },
        { "refused call", { .refusedCommands = { "at+pcall=2" } }, { "AT+PFAX=1" }, "AT+PCALL=2", "ERROR" },
        { "other call not refused", { .refusedCommands = { "AT+PCALL=2" } }, { "AT+PFAX=1" }, "AT+PCALL=1", "+FCON" },
        { "refused kill", { .refusedCommands = { "AT+PKILL" } }, { "AT+PFAX=1" }, "AT+PKILL", "ERROR" },
        { "lower case command", {}, { "at+pfax=1" }, "at+pcall=?", "3" },
    };
    // Each case runs on its own emulator. The commands in `before` are sent first without their
    // replies being checked, then the reply to the tested command must begin with its echo and the
    // expected framed first line.
    for (const auto& test : cases) {
        Running running(SampleCalls(), test.options);
        TerminalClient client(running.modem.DevicePath());
        for (const std::string& command : test.before)
            client.Exchange(command);
        // The check uses starts_with because a successful reply goes on after its first line;
        // +FCON, for instance, is followed by +FTIME and the rest.
        EXPECT_TRUE(client.Exchange(test.command).starts_with(test.command + "\r" + Framed(test.reply))) << test.name;
    }
    // A refused store must leave nothing in slot 2 and leave the three sample calls untouched.
    Running running(SampleCalls(), { .refusedSlot = 2 });
    TerminalClient client(running.modem.DevicePath());
    client.Exchange("AT&Z2=555");
    EXPECT_EQ(running.modem.StoredString(2), "");
    EXPECT_EQ(running.modem.StoredCallCount(), 3);
}

TEST(ModemEmulator, StoresStringsAsTypedAndListsThemAsTheOnlyNumberedItems)
{
    // This emulator has no calls and three strings already stored in slots 1 to 3. Slot 3 is never
    // written, so it must keep its old value.
    Running running({}, { .storedStrings = { "old1", "old2", "old3" } });
    TerminalClient client(running.modem.DevicePath());
    // The text after '=' is stored exactly as typed, with every comma kept, including empty fields
    // and a trailing one.
    EXPECT_EQ(client.Exchange("AT&Z1=1234,1,5678"), "AT&Z1=1234,1,5678\r" + Framed("OK"));
    EXPECT_EQ(client.Exchange("AT&Z2=555p,,,,,,#42#,"), "AT&Z2=555p,,,,,,#42#,\r" + Framed("OK"));
    EXPECT_EQ(running.modem.StoredString(1), "1234,1,5678");
    EXPECT_EQ(running.modem.StoredString(2), "555p,,,,,,#42#,");
    EXPECT_EQ(running.modem.StoredString(3), "old3");

    const std::string listing = client.Exchange("AT&V");
    ASSERT_TRUE(listing.ends_with(Framed("OK"))) << listing;
    EXPECT_LT(listing.size(), 1024u); // one read of the listing takes it whole
    // Split as the read-back does (spaces, CR, LF): only the items carry "1=", "2=", "3=".
    std::vector<std::string> numbered;
    std::string token;
    // The appended newline ends the last token, so it is checked too. Any token containing 1=, 2=
    // or 3= counts as an item, so header text holding such a pair would add an item and fail the
    // comparison.
    for (char c : listing + "\n") {
        if (c != ' ' && c != '\r' && c != '\n') {
            token += c;
            continue;
        }
        if (token.find("1=") != std::string::npos || token.find("2=") != std::string::npos || token.find("3=") != std::string::npos)
            numbered.push_back(token);
        token.clear();
    }
    EXPECT_EQ(numbered, (std::vector<std::string> { "1=1234,1,5678", "2=555p,,,,,,#42#,", "3=old3" }));
}

// Each layout of the listing as real modems print it, exactly; an unlisted slot leaves no item.
TEST(ModemEmulator, ListsTheStoredStringsInTheChosenLayout)
{
    // Every layout case shares this start: the echo, the active profile line and the STORED
    // STRINGS header.
    const std::string head = "AT&V\r" + Framed("ACTIVE PROFILE:") + "B1 E1 L2 M1 Q0 V1 X4 &C1 &D2\r\n"
        + Framed("STORED STRINGS:");
    // In two columns the left item is padded to 33 characters. That is "0=" plus 31 blanks, or
    // "2=555,,,,,,#42#," (16) plus 17. With the &Z prefix it is "&Z0=" plus 29, or
    // "&Z2=555,,,,,,#42#," (18) plus 15.
    const std::string padded0 = "0=" + std::string(31, ' ');
    const std::string padded2 = "2=555,,,,,,#42#," + std::string(17, ' ');
    // The three stored strings fill slots 1 to 3. When the two-column &Z case leaves out slot 3,
    // the padding of slot 2 still comes before the line's CR LF. In one line, items are separated
    // by a single blank.
    const struct {
        ListingLayout layout;
        bool withZ;
        int unlisted;
        std::string items;
    } cases[] = {
        {ListingLayout::OnePerLine, false, 0, "1=5551234,1,5559876\r\n2=555,,,,,,#42#,\r\n3=1 2\r\n"},
        {ListingLayout::OnePerLine, true, 2, "&Z1=5551234,1,5559876\r\n&Z3=1 2\r\n"},
        {ListingLayout::TwoColumns, false, 0, padded0 + "1=5551234,1,5559876\r\n" + padded2 + "3=1 2\r\n"},
        {ListingLayout::TwoColumns, true, 3,
         "&Z0=" + std::string(29, ' ') + "&Z1=5551234,1,5559876\r\n&Z2=555,,,,,,#42#," + std::string(15, ' ') + "\r\n"},
        {ListingLayout::OneLine, false, 0, "0= 1=5551234,1,5559876 2=555,,,,,,#42#, 3=1 2\r\n"},
        {ListingLayout::OneLine, true, 1, "&Z0= &Z2=555,,,,,,#42#, &Z3=1 2\r\n"},
    };
    for (const auto& test : cases) {
        ModemOptions options{.unlistedSlot = test.unlisted, .listingLayout = test.layout, .listingWithZ = test.withZ};
        options.storedStrings = {"5551234,1,5559876", "555,,,,,,#42#,", "1 2"};
        Running running({}, options);
        TerminalClient client(running.modem.DevicePath());
        EXPECT_EQ(client.Exchange("AT&V"), head + test.items + Framed("OK"));
    }
    // A string longer than the column still leaves a blank before the next item.
    ModemOptions options{.listingLayout = ListingLayout::TwoColumns};
    // Slot 2 holds 40 characters, more than the 33-character column, so only one blank separates
    // it from 3=. Slots 1 and 3 are empty.
    options.storedStrings = {"", std::string(40, '9'), ""};
    Running running({}, options);
    TerminalClient client(running.modem.DevicePath());
    EXPECT_NE(client.Exchange("AT&V").find("2=" + std::string(40, '9') + " 3=\r\n"), std::string::npos);
}

// The reports of other modems: no blank after the colon, the station id without quotes.
TEST(ModemEmulator, WritesReportsWithoutTheBlankAndTheStationIdBareOnRequest)
{
    // Both report options are off: no blank after each colon, and the station id without quotes.
    Running running(SampleCalls(), {.reportBlank = false, .quotedStationId = false});
    TerminalClient client(running.modem.DevicePath());
    client.Exchange("AT+PFAX=1");
    EXPECT_EQ(client.Exchange("AT+PCALL=2"), "AT+PCALL=2\r" + Framed("+FCON") + Framed("+FTIME:12")
                  + Framed("+FTSI:+44 20 7946 0000") + Framed("+FDCS:0,5,0,2,0,0,0,0") + Framed("OK"));
    EXPECT_EQ(client.Exchange("AT+FDR"), "AT+FDR\r" + Framed("+FHNG:0") + Framed("OK"));
    client.Exchange("AT+PCALL=1");
    const std::string request = client.Exchange("AT+FDR");
    // The number on the +FSIZE line depends on the page, so only the line before it and the start
    // of that line are matched.
    EXPECT_NE(request.find(Framed("+FDCS:0,5,0,2,0,0,0,0") + "\r\n+FSIZE:"), std::string::npos) << request;
    const std::string status = ReceivePageStream(client);
    EXPECT_NE(status.find(Framed("+FET:0") + Framed("OK")), std::string::npos);
    // The first field of +FPTS is 1 for the first page; the rest of that line is not checked.
    EXPECT_NE(status.find("\r\n+FPTS:1,"), std::string::npos);
}

TEST(ModemEmulator, EndsThePageStatusWithErrorOnRequest)
{
    // The page data must arrive unchanged; only the final result after the status lines turns to
    // ERROR.
    Running running(SampleCalls(), { .pageStatusError = true });
    TerminalClient client(running.modem.DevicePath());
    client.Exchange("AT+PFAX=1");
    client.Exchange("AT+PCALL=3");
    client.Exchange("AT+FDR");
    std::string tail;
    EXPECT_EQ(Unescape(ReceivePageStream(client), tail), ReadPageFile(MODEM_SAMPLES_DIR "/page3-fine.g3"));
    EXPECT_EQ(tail, Framed("+FPTS: 1,88,0,0") + Framed("+FET: 2") + Framed("ERROR"));
}

// The calls left out of the first count are there all the same: they can be selected, and
// every later count holds them.
TEST(ModemEmulator, LeavesCallsOutOfTheFirstCountOnlyOnRequest)
{
    // With 2 of the 3 sample calls left out, the first count reports 1. Call 3 can still be
    // selected, and the next count reports all 3.
    Running running(SampleCalls(), { .uncountedCalls = 2 });
    TerminalClient client(running.modem.DevicePath());
    client.Exchange("AT+PFAX=1");
    EXPECT_EQ(client.Exchange("AT+PCALL=?"), "AT+PCALL=?\r" + Framed("1") + Framed("OK"));
    EXPECT_NE(client.Exchange("AT+PCALL=3").find(Framed("OK")), std::string::npos);
    EXPECT_EQ(client.Exchange("AT+PCALL=?"), "AT+PCALL=?\r" + Framed("3") + Framed("OK"));
    EXPECT_EQ(running.modem.StoredCallCount(), 3);
}

TEST(ModemEmulator, FallsSilentForGoodAfterTheGivenBytesOfAPage)
{
    // After exactly 100 page bytes the emulator stops writing. The following AT gets neither echo
    // nor reply within 200 ms, so the silence also holds for commands.
    Running running(SampleCalls(), { .silentAfterPageBytes = 100 });
    TerminalClient client(running.modem.DevicePath());
    client.Exchange("AT+PFAX=1");
    client.Exchange("AT+PCALL=1");
    client.Exchange("AT+FDR");
    client.Send(kDc2);
    EXPECT_EQ(client.ReceiveFor(300).size(), 100u);
    client.Send("AT\r");
    EXPECT_EQ(client.ReceiveFor(200), "");
}

// At 2000 bytes a second the first page (about 2.6 KB) takes more than a second, and comes whole.
TEST(ModemEmulator, SendsAtTheGivenPaceAsOverASlowLine)
{
    // At 2000 bytes a second, 300 ms should bring about 600 bytes, and the bounds of 100 and 1200
    // leave room for timing. The rest is read under the default 3-second deadline, which the
    // roughly 1.3-second transfer fits.
    Running running(SampleCalls(), { .bytesPerSecond = 2000 });
    TerminalClient client(running.modem.DevicePath());
    client.Exchange("AT+PFAX=1");
    client.Exchange("AT+PCALL=1");
    client.Exchange("AT+FDR");
    client.Send(kDc2);
    const std::string start = client.ReceiveFor(300);
    EXPECT_GT(start.size(), 100u);
    EXPECT_LT(start.size(), 1200u);
    std::string tail;
    // The first read and the rest, joined, must unescape to the first page exactly as the manifest
    // loaded it.
    EXPECT_EQ(Unescape(start + ReceivePageStream(client), tail), SampleCalls()[0].pages[0].data);
    EXPECT_TRUE(tail.ends_with(Framed("OK"))) << tail;
}

TEST(ModemEmulator, RecordsEveryCommandAsTypedInOrder)
{
    Running running(SampleCalls());
    TerminalClient client(running.modem.DevicePath());
    for (const char* command : { "AT", "at+pfax=1", "AT+PKILL", "AT+PFAX=0" })
        client.Exchange(command);
    // The empty line sent after the last command must not appear in the record. The 50 ms read
    // gives the emulator time to take it in before Commands is read.
    client.Send("\r\n");
    client.ReceiveFor(50);
    EXPECT_EQ(running.modem.Commands(), (std::vector<std::string> { "AT", "at+pfax=1", "AT+PKILL", "AT+PFAX=0" }));
}

TEST(ModemEmulator, SeveralModemsAnswerIndependently)
{
    // The second emulator has a single default call, so its count differs from the first
    // emulator's and shows that the two are kept apart.
    std::vector<EmulatedCall> one(1);
    Running first(SampleCalls());
    Running second(one);
    ASSERT_NE(first.modem.DevicePath(), second.modem.DevicePath());
    TerminalClient a(first.modem.DevicePath());
    TerminalClient b(second.modem.DevicePath());
    a.Exchange("AT+PFAX=1");
    b.Exchange("AT+PFAX=1");
    EXPECT_EQ(b.Exchange("AT+PCALL=?"), "AT+PCALL=?\r" + Framed("1") + Framed("OK"));
    EXPECT_EQ(a.Exchange("AT+PCALL=?"), "AT+PCALL=?\r" + Framed("3") + Framed("OK"));
    // Only the two commands sent to the first modem are in its record; the second modem's commands
    // are not.
    EXPECT_EQ(first.modem.Commands().size(), 2u);
}

TEST(ModemEmulator, ANewProgramOnTheLineFindsTheModemInCommandMode)
{
    Running running(SampleCalls());
    {
        TerminalClient client(running.modem.DevicePath());
        client.Exchange("AT+PFAX=1");
        client.Exchange("AT+PCALL=1");
        client.Exchange("AT+FDR"); // CONNECT; the program leaves without sending DC2
    }
    // The new client must get a plain OK, because closing the terminal during CONNECT returns the
    // emulator to command mode.
    TerminalClient next(running.modem.DevicePath());
    EXPECT_EQ(next.Exchange("AT"), "AT\r" + Framed("OK"));
}
