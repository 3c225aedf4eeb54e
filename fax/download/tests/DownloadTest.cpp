// The whole download against the modem emulator on pseudo-terminals: the real serial port,
// session, page reception, TIFF writer and fax log.
#include "DataFolder.h"
#include "FaxDoc.h"
#include "FaxLog.h"
#include "ModemEmulator.h"
#include "Settings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

constexpr const char* kNoDevice = "/nonexistent/tty";

std::vector<EmulatedCall> SampleCalls()
{
    std::vector<EmulatedCall> calls;
    std::string error;
    EXPECT_TRUE(LoadCallManifest(MODEM_SAMPLES_DIR "/calls.txt", calls, error)) << error;
    return calls;
}

// The rows of a binary PBM (P4) file, each 216 bytes for 1728 pixels, 1 = black.
std::vector<std::vector<uint8_t>> PbmRows(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0;
    in >> magic >> width >> height;
    in.get();
    std::vector<std::vector<uint8_t>> rows(height, std::vector<uint8_t>((width + 7) / 8));
    for (auto& row : rows)
        in.read(reinterpret_cast<char*>(row.data()), row.size());
    return rows;
}

struct TiffPage {
    std::vector<std::vector<uint8_t>> rows; // decoded by libtiff
    uint32_t length = 0;
    float yResolution = 0;
};

// Every page of the file as libtiff decodes it; the last row (the closing EOL sequence counts
// as one line) is not decoded.
std::vector<TiffPage> DecodeTiff(const std::string& path)
{
    std::vector<TiffPage> pages;
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return pages;
    do {
        TiffPage page;
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &page.length);
        TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &page.yResolution);
        for (uint32_t row = 0; row + 1 < page.length; ++row) {
            std::vector<uint8_t> line(TIFFScanlineSize(tiff));
            if (TIFFReadScanline(tiff, line.data(), row) < 0)
                break;
            page.rows.push_back(line);
        }
        pages.push_back(page);
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

bool TiffinfoAccepts(const std::string& path)
{
    return std::system(("tiffinfo -D '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

// The fixture hears the download as the window would: the records added and the messages.
class DownloadTest : public testing::Test, public DownloadObserver {
protected:
    void SetUp() override
    {
        OpenSettings()->clear();
        log.SetPath(dataFolder + kFaxLogName);
        document.Session().SetReplyTimeout(300);
    }

    void RecordAdded(const FaxRecord& record) override { rowsAdded.push_back(record); }
    void Notice(const std::string& text, NoticeKind) override { notices += text + "\n"; }
    void PageStarted(int call, int callCount, int page, int expectedBytes) override
    {
        pagesTold.push_back({call, callCount, page, expectedBytes});
    }
    void PageBytes(int bytes) override { pagesTold.back().bytes += bytes; }
    void PageEnded() override { pagesTold.back().ended = true; }

    // Points COM1 to COM4 at the given devices; deleteFax "" leaves the value absent.
    void WriteSettings(const std::array<std::string, 4>& ports, const std::string& deleteFax = "")
    {
        auto settings = OpenSettings();
        for (int port = 0; port < 4; ++port)
            settings->setValue(QStringLiteral("Ports/COM%1").arg(port + 1), QString::fromStdString(ports[port]));
        if (!deleteFax.empty())
            settings->setValue("DeleteFax", QString::fromStdString(deleteFax));
    }

    int Download()
    {
        notices.clear();
        testing::internal::CaptureStderr();
        const int result = document.DownloadFaxes(*this);
        messages = testing::internal::GetCapturedStderr() + notices;
        return result;
    }

    bool DataFolderHoldsFaxFiles()
    {
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
            if (entry.path().extension() == ".tif")
                return true;
        return false;
    }

    std::vector<FaxRecord> LogRecords()
    {
        std::vector<FaxRecord> records(log.GetCount());
        for (size_t n = 0; n < records.size(); ++n)
            log.ReadRecord(static_cast<int>(n), &records[n]);
        return records;
    }

    TempFolder program;
    const std::string dataFolder = PrepareDataFolderIn(program.Path(), program.File("fallback")).path;
    CFaxLog log;
    CFaxDoc document{log, dataFolder};
    std::vector<FaxRecord> rowsAdded;
    // Each page as the observer heard it arrive.
    struct PageTold {
        int call;
        int callCount;
        int page;
        int expectedBytes;
        long bytes = 0;
        bool ended = false;
    };
    std::vector<PageTold> pagesTold;
    std::string notices;  // the download's messages
    std::string messages; // those and what it wrote on standard error
};

long CountOf(const std::vector<std::string>& commands, const std::string& command)
{
    return std::count(commands.begin(), commands.end(), command);
}

// The window draws its progress from what the observer hears: every page with its call, the
// number of calls and its own number, its data as it arrives, and its end.
TEST_F(DownloadTest, ObserverHearsEveryPageWithItsCallAndItsData)
{
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    EXPECT_EQ(Download(), 1);

    const std::vector<std::array<int, 3>> expected = {{1, 3, 1}, {1, 3, 2}, {3, 3, 1}};
    ASSERT_EQ(pagesTold.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
        const PageTold& told = pagesTold[n];
        EXPECT_EQ((std::array<int, 3>{told.call, told.callCount, told.page}), expected[n]) << "page " << n;
        EXPECT_GT(told.expectedBytes, 0) << "page " << n;
        EXPECT_GT(told.bytes, 0) << "page " << n;
        EXPECT_TRUE(told.ended) << "page " << n;
    }
}

// The modem writes its replies and page data whole or in uneven pieces with small delays, and
// its reports as other modems do: no blank after the colon, the station id without quotes.
class ThreeCallDownload : public DownloadTest, public testing::WithParamInterface<ModemOptions> {};

TEST_P(ThreeCallDownload, GivesThreeRecordsTwoFaxFilesAndOneDelete)
{
    ModemEmulator modem(SampleCalls(), GetParam());
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    EXPECT_EQ(Download(), 1);

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete);
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), 3u);
    ASSERT_EQ(rowsAdded.size(), 3u);
    const struct {
        int pages;
        int duration;
        const char* faxNumber;
        std::vector<const char*> samples;
        float yResolution;
    } expected[] = {{2, 45, "+1 555 0100", {"page1", "page2"}, 100},
                    {0, 12, "+44 20 7946 0000", {}, 0},
                    {1, 30, "Halvane Office Fax01", {"page3-fine"}, 200}};
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call + 1);
        const FaxRecord& record = records[call];
        EXPECT_EQ(std::memcmp(&record, &rowsAdded[call], sizeof record), 0);
        EXPECT_EQ(record.pages, expected[call].pages);
        EXPECT_EQ(record.duration, expected[call].duration);
        EXPECT_STREQ(record.faxNumber, expected[call].faxNumber);
        EXPECT_EQ(record.unread, 1);
        EXPECT_EQ(record.hangupStatus, 0);
        const std::string path = record.filePath;
        if (expected[call].samples.empty()) {
            EXPECT_EQ(path, ""); // never the file of another call
            continue;
        }
        EXPECT_EQ(path.rfind(dataFolder, 0), 0u);
        EXPECT_TRUE(TiffinfoAccepts(path));
        const std::vector<TiffPage> pages = DecodeTiff(path);
        ASSERT_EQ(pages.size(), expected[call].samples.size());
        for (size_t page = 0; page < pages.size(); ++page) {
            const auto pbm = PbmRows(std::string(MODEM_SAMPLES_DIR "/") + expected[call].samples[page] + ".pbm");
            EXPECT_EQ(pages[page].rows, pbm) << expected[call].samples[page];
            EXPECT_EQ(pages[page].length, pbm.size() + 1); // the closing EOL sequence counts once
            EXPECT_EQ(pages[page].yResolution, expected[call].yResolution);
        }
    }
    EXPECT_NE(std::string(records[0].filePath), records[2].filePath);

    const std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ(CountOf(commands, "AT+PKILL"), 1);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2], "AT+PKILL");
    EXPECT_EQ(commands.back(), "AT+PFAX=0");
    EXPECT_EQ(modem.StoredCallCount(), 0);
}

std::string ReplyStyleName(const testing::TestParamInfo<ModemOptions>& info)
{
    return std::string(info.param.unevenPieces ? "Uneven" : "Whole") + (info.param.reportBlank ? "" : "ReportsWithoutBlank")
        + (info.param.quotedStationId ? "" : "StationIdUnquoted");
}

INSTANTIATE_TEST_SUITE_P(Pieces, ThreeCallDownload,
                         testing::Values(ModemOptions{}, ModemOptions{.unevenPieces = true},
                                         ModemOptions{.reportBlank = false, .quotedStationId = false}),
                         ReplyStyleName);

// Station identifications of every length and durations of 1 to 4 digits move the end of the
// reply to AT+PCALL=n across the 80-byte reads; every call must still be fetched.
class StationIdDownload : public DownloadTest, public testing::WithParamInterface<bool> {};

TEST_P(StationIdDownload, FetchesEveryCallWhateverTheLengthsInItsReply)
{
    const std::string digits = "12345678901234567890";
    std::vector<EmulatedCall> calls;
    for (size_t length = 0; length <= digits.size(); ++length)
        for (const int duration : {7, 45, 345, 2345})
            calls.push_back({digits.substr(0, length), duration, 0, {}});
    ModemOptions options;
    options.echo = GetParam();
    ModemEmulator modem(calls, options);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
    document.Session().SetPausePercent(2);

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete);
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), calls.size());
    for (size_t n = 0; n < calls.size(); ++n) {
        EXPECT_EQ(records[n].duration, calls[n].duration) << "call " << n + 1;
        EXPECT_EQ(records[n].faxNumber, calls[n].stationId) << "call " << n + 1;
    }
    EXPECT_EQ(modem.StoredCallCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Echo, StationIdDownload, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "EchoOn" : "EchoOff"; });

struct KeepCase {
    const char* deleteFax;
    bool warned;
};

class DeleteFaxOff : public DownloadTest, public testing::WithParamInterface<KeepCase> {};

// "0", "false" and a value that is no switch at all keep the calls; only the last warns.
TEST_P(DeleteFaxOff, KeepsTheCallsInTheModem)
{
    std::vector<EmulatedCall> calls = SampleCalls();
    calls.resize(2);
    calls[0].pages.resize(1);
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice}, GetParam().deleteFax);

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete);
    EXPECT_EQ(LogRecords().size(), 2u);
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.Commands().back(), "AT+PFAX=0");
    EXPECT_EQ(modem.StoredCallCount(), 2);
    EXPECT_EQ(messages.find("DeleteFax") != std::string::npos, GetParam().warned) << messages;
}

INSTANTIATE_TEST_SUITE_P(Values, DeleteFaxOff,
                         testing::Values(KeepCase {"0", false}, KeepCase {"false", false}, KeepCase {"maybe", true}),
                         [](const testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.deleteFax); });

// The log cannot take a record (here it is a folder; a full disk is alike): the fax file that
// would have no record is removed, the user is told, and the modem keeps every call.
TEST_F(DownloadTest, LogThatCannotBeAppendedKeepsTheCallsAndLeavesNoFaxFile)
{
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
    std::filesystem::create_directory(log.Path());
    log.SetLockWait(50);

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Incomplete);
    EXPECT_EQ(document.StoredCount(), 0);
    EXPECT_TRUE(rowsAdded.empty());
    EXPECT_FALSE(DataFolderHoldsFaxFiles());
    EXPECT_NE(messages.find("cannot take the fax"), std::string::npos) << messages;
    EXPECT_NE(messages.find("still in the modem"), std::string::npos) << messages;
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

TEST_F(DownloadTest, ModemOnCom3OnlyIsFound)
{
    std::vector<EmulatedCall> calls = SampleCalls();
    calls.resize(1);
    calls[0].pages.resize(1);
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    WriteSettings({kNoDevice, kNoDevice, modem.DevicePath(), kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete);
    ASSERT_EQ(LogRecords().size(), 1u);
    EXPECT_EQ(LogRecords()[0].pages, 1);
    EXPECT_EQ(modem.StoredCallCount(), 0);
}

TEST_F(DownloadTest, NoModemOnAnyPortShowsCannotDetectModem)
{
    WriteSettings({kNoDevice, kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::NoModem);
    EXPECT_NE(messages.find("Cannot detect modem"), std::string::npos);
    EXPECT_NE(messages.find("COM4 (/nonexistent/tty): no such device"), std::string::npos) << messages;
    EXPECT_TRUE(LogRecords().empty());
}

TEST_F(DownloadTest, ErrorToCallCountShowsNoNewFaxesAndLeavesRetrievalMode)
{
    ModemOptions options;
    options.callCountError = true;
    ModemEmulator modem(SampleCalls(), options);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::NoFaxes);
    EXPECT_NE(messages.find("No new faxes"), std::string::npos);
    EXPECT_TRUE(LogRecords().empty());
    EXPECT_EQ(modem.Commands().back(), "AT+PFAX=0");
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
}

struct ErrorCase {
    const char* fault;
    std::vector<std::string> refusedCommands;
    bool pageStatusError;
    size_t records;
    long deletes;
    bool lastIncomplete; // the call cut short is recorded, marked incomplete
};

void PrintTo(const ErrorCase& errorCase, std::ostream* out)
{
    *out << errorCase.fault;
}

class DialogueError : public DownloadTest, public testing::WithParamInterface<ErrorCase> {};

TEST_P(DialogueError, EndsTheDownloadKeepingWhatArrivedAndTheCallsInTheModem)
{
    ModemOptions options;
    options.refusedCommands = GetParam().refusedCommands;
    options.pageStatusError = GetParam().pageStatusError;
    ModemEmulator modem(SampleCalls(), options);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Failed);
    EXPECT_FALSE(document.Session().IsOpen());
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), GetParam().records);
    EXPECT_EQ(rowsAdded.size(), records.size());
    EXPECT_EQ(DecodeTiff(records[0].filePath).size(), static_cast<size_t>(records[0].pages));
    EXPECT_EQ(records.back().reserved, GetParam().lastIncomplete ? kRecordIncomplete : 0);
    EXPECT_NE(messages.find("still in the modem"), std::string::npos) << messages;
    const std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ(CountOf(commands, "AT+PKILL"), GetParam().deletes);
    EXPECT_EQ(CountOf(commands, "AT+PFAX=0"), 0); // nothing reaches the modem after an ERROR
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DialogueError,
    testing::Values(ErrorCase{"ERROR to selecting the second call", {"AT+PCALL=2"}, false, 1, 0, false},
                    ErrorCase{"ERROR after the first page's data", {}, true, 1, 0, true},
                    ErrorCase{"ERROR to deleting the stored calls", {"AT+PKILL"}, false, 3, 1, false}));

TEST_F(DownloadTest, ModemSilentMidPageEndsTheDownloadWithinTheTimeLimitAndKeepsTheCalls)
{
    ModemOptions options;
    options.silentAfterPageBytes = 1000;
    ModemEmulator modem(SampleCalls(), options);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    const auto start = std::chrono::steady_clock::now();
    Download();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // The fixed pauses of the dialogue take about 5 s; the silence costs only the time limit.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Failed);
    EXPECT_FALSE(document.Session().IsOpen());
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
    EXPECT_TRUE(LogRecords().empty());
    EXPECT_FALSE(DataFolderHoldsFaxFiles());
}

} // namespace

namespace {

// A modem that never ends a reply, a page that never ends, and a report cut between two reads.
class FaultyModem : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        document.Session().SetPausePercent(10);
        document.Session().SetExchangeLimit(1000);
        document.Session().SetPageLimit(256 * 1024);
    }

    // Downloads from an emulator with `options`; the time the download took.
    std::chrono::steady_clock::duration DownloadFrom(ModemEmulator& modem)
    {
        EXPECT_TRUE(modem.Start());
        WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
        const auto start = std::chrono::steady_clock::now();
        Download();
        return std::chrono::steady_clock::now() - start;
    }
};

TEST_F(FaultyModem, ModemThatTalksWithoutEndEndsTheDownloadAtTheExchangeLimit)
{
    ModemOptions options;
    options.talkForeverAfter = "AT+PCALL=2";
    ModemEmulator modem(SampleCalls(), options);

    const auto elapsed = DownloadFrom(modem);

    EXPECT_LT(elapsed, std::chrono::seconds(8));
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Failed);
    EXPECT_FALSE(document.Session().IsOpen());
    EXPECT_EQ(LogRecords().size(), 1u) << "the first call is stored, the second never ended";
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

TEST_F(FaultyModem, PageWithoutEndEndsTheDownloadAtThePageLimit)
{
    ModemOptions options;
    options.endlessPage = true;
    ModemEmulator modem(SampleCalls(), options);

    const auto elapsed = DownloadFrom(modem);

    EXPECT_LT(elapsed, std::chrono::seconds(8));
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Failed);
    EXPECT_FALSE(document.Session().IsOpen());
    EXPECT_TRUE(LogRecords().empty());
    EXPECT_FALSE(DataFolderHoldsFaxFiles());
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

// The reply stops right behind "+FDCS: ", before the resolution; the fine page stays fine.
TEST_F(FaultyModem, DcsReportSplitAcrossReadsKeepsItsResolution)
{
    std::vector<EmulatedCall> calls = SampleCalls();
    calls.erase(calls.begin(), calls.begin() + 2); // the call with the fine page
    ModemOptions options;
    options.holdAfter = "+FDCS: ";
    options.holdMs = 150;
    ModemEmulator modem(calls, options);

    DownloadFrom(modem);

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete);
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), 1u);
    const std::vector<TiffPage> pages = DecodeTiff(records[0].filePath);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].yResolution, 200);
}

// 65536 lines do not fit the 16-bit length of a page in the fax file.
TEST_F(FaultyModem, PageOfMoreLinesThanTheFileCanHoldIsRefusedAndTheCallKept)
{
    std::vector<EmulatedCall> calls(1);
    EmulatedPage page;
    for (int line = 0; line < 65536; ++line)
        page.data.insert(page.data.end(), {0x00, 0x18}); // an EOL and line data behind it
    calls[0].pages = {page};
    calls[0].pages.push_back({ReadPageFile(MODEM_SAMPLES_DIR "/page1.g3"), false});
    ModemEmulator modem(calls);

    DownloadFrom(modem);

    EXPECT_NE(messages.find("Page 1 of fax 1 has 65536 lines"), std::string::npos) << messages;
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Incomplete);
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(DecodeTiff(records[0].filePath).size(), 1u) << "the page that fits is kept";
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 1);
}

} // namespace
