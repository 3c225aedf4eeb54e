// The whole download against the modem emulator on pseudo-terminals: the real serial port,
// session, page reception, TIFF writer and fax log.
#include "DataFolder.h"
#include "DownloadLock.h"
#include "FaxDoc.h"
#include "FaxLog.h"
#include "ModemEmulator.h"
#include "Pause.h"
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
#include <random>
#include <set>
#include <thread>

#include <csignal>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void TearDown() override { SetPausePercent(100); }

    void RecordAdded(const FaxRecord& record) override
    {
        rowsAdded.push_back(record);
        if (static_cast<int>(rowsAdded.size()) == stopAfterRecords)
            RequestStop();
    }
    void Notice(const std::string& text, NoticeKind) override { notices += text + "\n"; }
    void PageStarted(int call, int callCount, int page, int expectedBytes) override
    {
        pagesTold.push_back({call, callCount, page, expectedBytes});
    }
    void PageBytes(int bytes) override
    {
        pagesTold.back().bytes += bytes;
        if (pagesTold.back().call == stopInPage[0] && pagesTold.back().page == stopInPage[1])
            RequestStop();
    }

    void RequestStop()
    {
        if (!stop.exchange(true))
            stopped = std::chrono::steady_clock::now();
    }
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
        const int result = document.DownloadFaxes(*this, &stop);
        messages = testing::internal::GetCapturedStderr() + notices;
        return result;
    }

    // Fax files, finished or temporary.
    bool DataFolderHoldsFaxFiles()
    {
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
            if (entry.path().filename().string().find(".tif") != std::string::npos)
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
    // The download is asked to stop once this many records were added, or once data of this
    // page (call, page) arrived (0: never); `stopped` is when.
    int stopAfterRecords = 0;
    std::array<int, 2> stopInPage{};
    StopFlag stop{false};
    std::chrono::steady_clock::time_point stopped;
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
    SetPausePercent(2);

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

// The log cannot take a record (here a file size limit lets the fax file grow but not the
// log, as a disk that fills up between the two would): the fax file that would have no record
// is removed, the user is told, and the modem keeps every call.
TEST_F(DownloadTest, LogThatCannotBeAppendedKeepsTheCallsAndLeavesNoFaxFile)
{
    std::vector<EmulatedCall> calls = SampleCalls();
    calls.erase(calls.begin(), calls.begin() + 2); // one page: a fax file of 4992 bytes
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
    const std::string earlier(20 * sizeof(FaxRecord), '\0');
    WriteBytes(log.Path(), earlier);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = earlier.size() + 100;
    setrlimit(RLIMIT_FSIZE, &limited);

    Download();

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Incomplete);
    EXPECT_EQ(document.StoredCount(), 0);
    EXPECT_TRUE(rowsAdded.empty());
    EXPECT_FALSE(DataFolderHoldsFaxFiles());
    EXPECT_TRUE(ReadBytes(log.Path()) == earlier) << "the log as it was, without a torn record";
    EXPECT_NE(messages.find("cannot take the fax (File too large)"), std::string::npos) << messages;
    EXPECT_NE(messages.find("still in the modem"), std::string::npos) << messages;
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 1);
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

// While another download holds the data folder's lock (the window's Receive, the background
// check), a download steps back at once without asking the modem, and runs once it is free.
TEST_F(DownloadTest, DownloadWhileAnotherRunsStepsBackWithoutAskingTheModem)
{
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
    {
        const DownloadLock other(dataFolder);
        ASSERT_TRUE(other.Held());

        EXPECT_EQ(Download(), 0);

        EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Busy);
        EXPECT_NE(messages.find("Another download is running"), std::string::npos) << messages;
        EXPECT_TRUE(modem.Commands().empty());
        EXPECT_FALSE(std::filesystem::exists(log.Path()));
    }
    EXPECT_EQ(Download(), 1);
    EXPECT_EQ(LogRecords().size(), 3u);
}

// "ERROR" says nothing of how many faxes the modem holds: a failure, never "No new faxes".
TEST_F(DownloadTest, ErrorToCallCountIsAFailureThatDeletesNothing)
{
    ModemOptions options;
    options.callCountError = true;
    ModemEmulator modem(SampleCalls(), options);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Failed);
    EXPECT_NE(messages.find("Could not ask the modem how many faxes it holds"), std::string::npos) << messages;
    EXPECT_EQ(messages.find("No new faxes"), std::string::npos) << messages;
    EXPECT_TRUE(LogRecords().empty());
    EXPECT_EQ(modem.Commands().back(), "AT+PFAX=0");
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

struct ErrorCase {
    const char* fault;
    std::vector<std::string> refusedCommands;
    bool pageStatusError;
    size_t records;
    long deletes;
    bool lastIncomplete; // the call cut short is recorded, marked incomplete
    const char* message;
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
    EXPECT_NE(messages.find(GetParam().message), std::string::npos) << messages;
    const std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ(CountOf(commands, "AT+PKILL"), GetParam().deletes);
    EXPECT_EQ(CountOf(commands, "AT+PFAX=0"), 0); // nothing reaches the modem after an ERROR
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DialogueError,
    testing::Values(ErrorCase{"ERROR to selecting the second call", {"AT+PCALL=2"}, false, 1, 0, false,
                              "failed after 1 fax(es); the faxes not stored are still in the modem"},
                    ErrorCase{"ERROR after the first page's data", {}, true, 1, 0, true,
                              "failed after 1 fax(es); the faxes not stored are still in the modem"},
                    ErrorCase{"ERROR to deleting the stored calls", {"AT+PKILL"}, false, 3, 1, false,
                              "All 3 faxes are stored; the modem refused to delete them, so they are still in the "
                              "modem and will be recognised next time."}));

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
        SetPausePercent(10);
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
    EXPECT_NE(messages.find("Page 1 of fax 1 did not end within 262144 bytes, the most a page may hold"),
              std::string::npos)
        << messages;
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

namespace {

struct StopCase {
    const char* name;
    int afterRecords;  // the stop comes once this many records were added,
    std::array<int, 2> inPage; // or once data of this page (call, page) arrived,
    int afterMs;       // or this long after the download started (0: not so)
    ModemOptions options;
    size_t records;    // stored before the stop
    bool faxModeEnded; // the stop came between exchanges: AT+PFAX=0 ends the dialogue
};

void PrintTo(const StopCase& stopCase, std::ostream* out)
{
    *out << stopCase.name;
}

class StoppedDownload : public DownloadTest, public testing::WithParamInterface<StopCase> {};

// Whenever the stop comes, the download ends within a second: the calls stored before it are
// whole (their records and named fax files, nothing else in the data folder), the call under way
// leaves nothing, the modem is told to delete nothing and keeps every call.
TEST_P(StoppedDownload, KeepsWhatWasStoredWholeAndEveryCallInTheModem)
{
    const StopCase& c = GetParam();
    SetPausePercent(10);
    document.Session().SetReplyTimeout(30000);
    stopAfterRecords = c.afterRecords;
    stopInPage = c.inPage;
    ModemEmulator modem(SampleCalls(), c.options);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
    std::thread timer;
    if (c.afterMs > 0)
        timer = std::thread([this, &c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.afterMs));
            RequestStop();
        });

    Download();
    const auto ended = std::chrono::steady_clock::now();
    if (timer.joinable())
        timer.join();

    ASSERT_TRUE(stop.load());
    EXPECT_LT(ended - stopped, std::chrono::seconds(1));
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Stopped) << messages;
    EXPECT_FALSE(document.Session().IsOpen());
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), c.records);
    EXPECT_EQ(rowsAdded.size(), c.records);
    const int pages[] = {2, 0, 1};
    std::set<std::string> named;
    for (size_t n = 0; n < records.size(); ++n) {
        EXPECT_EQ(records[n].reserved, 0) << "call " << n + 1 << " is whole";
        EXPECT_EQ(records[n].pages, pages[n]);
        const std::string path = records[n].filePath;
        if (path.empty())
            continue;
        EXPECT_EQ(DecodeTiff(path).size(), static_cast<size_t>(pages[n])) << path;
        named.insert(std::filesystem::path(path).filename().string());
    }
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
        present.insert(entry.path().filename().string());
    present.erase(kFaxLogName);
    present.erase(kDownloadLockName);
    EXPECT_EQ(present, named);
    const std::string told = "Download stopped: " + std::to_string(c.records) + (c.records == 1 ? " fax" : " faxes")
        + " stored, the modem keeps all its faxes.";
    EXPECT_NE(messages.find(told), std::string::npos) << messages;
    const std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ(CountOf(commands, "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back() == "AT+PFAX=0", c.faxModeEnded) << commands.back();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, StoppedDownload,
    testing::Values(StopCase{"between two calls", 1, {}, 0, {}, 1, true},
                    StopCase{"after the last call, before the calls are deleted", 3, {}, 0, {}, 3, true},
                    StopCase{"while the second page's data flows", 0, {1, 2}, 0, {.bytesPerSecond = 4000}, 0, false},
                    StopCase{"while the modem is silent within a page", 0, {}, 1500, {.silentAfterPageBytes = 1000}, 0,
                             false}),
    [](const testing::TestParamInfo<StopCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

} // namespace

namespace {

// The strips of every page of a fax file, as they stand in the file.
std::vector<std::vector<uint8_t>> RawStrips(const std::string& path)
{
    std::vector<std::vector<uint8_t>> strips;
    TIFFSetWarningHandler(nullptr);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return strips;
    do {
        std::vector<uint8_t> strip(TIFFRawStripSize(tiff, 0));
        TIFFReadRawStrip(tiff, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
        strips.push_back(strip);
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return strips;
}

// Every call stored once, whatever happened before: as many records as calls, each call's
// record once, its fax file holding the modem's pages bit for bit, and no file in the data
// folder that no record names.
class ExactlyOnce : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        SetPausePercent(5);
    }

    void ExpectEveryCallStoredOnce(const std::vector<EmulatedCall>& calls)
    {
        const std::vector<FaxRecord> records = LogRecords();
        ASSERT_EQ(records.size(), calls.size());
        std::set<std::string> named = {kFaxLogName, kDownloadLockName};
        for (const EmulatedCall& call : calls) {
            const auto stored = std::count_if(records.begin(), records.end(), [&call](const FaxRecord& record) {
                return record.faxNumber == call.stationId && record.duration == call.duration
                    && record.pages == static_cast<int>(call.pages.size()) && record.reserved == 0;
            });
            EXPECT_EQ(stored, 1) << call.stationId;
        }
        for (const FaxRecord& record : records) {
            const std::string path = record.filePath;
            const auto call = std::find_if(calls.begin(), calls.end(),
                                           [&record](const EmulatedCall& c) { return record.faxNumber == c.stationId; });
            ASSERT_NE(call, calls.end());
            std::vector<std::vector<uint8_t>> pages;
            for (const EmulatedPage& page : call->pages)
                pages.push_back(page.data);
            EXPECT_EQ(path.empty(), pages.empty()) << path;
            if (path.empty())
                continue;
            EXPECT_EQ(RawStrips(path), pages) << path;
            EXPECT_TRUE(named.insert(std::filesystem::path(path).filename().string()).second) << "named twice: " << path;
        }
        std::set<std::string> present;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
            present.insert(entry.path().filename().string());
        EXPECT_EQ(present, named);
    }
};

// The modem left a call out of its first count (or took it in during the download): it is not
// deleted unseen. The next download recognises the calls stored already and fetches the rest.
TEST_F(ExactlyOnce, CallTheModemDidNotCountStaysInTheModemAndIsFetchedNextTime)
{
    const std::vector<EmulatedCall> calls = SampleCalls();
    ModemOptions options;
    options.uncountedCalls = 1;
    ModemEmulator modem(calls, options);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Incomplete);
    EXPECT_EQ(document.StoredCount(), 2);
    EXPECT_NE(messages.find("The modem now holds 3 fax(es), but 2 were stored, so none was deleted"), std::string::npos)
        << messages;
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete) << messages;
    EXPECT_EQ(document.StoredCount(), 1);
    EXPECT_EQ(document.RecognisedCount(), 2);
    EXPECT_EQ(modem.StoredCallCount(), 0);
    ExpectEveryCallStoredOnce(calls);
}

// While DeleteFax keeps the calls in the modem, every download fetches them again: they are
// recognised, not stored twice. Two identical calls are two calls, each with its own record.
TEST_F(ExactlyOnce, CallsFetchedAgainAreRecognisedAndIdenticalCallsStoredOnceEach)
{
    std::vector<EmulatedCall> calls = SampleCalls();
    calls.push_back(calls[0]);
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice}, "0");

    Download();
    EXPECT_EQ(document.StoredCount(), 4);
    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete);
    EXPECT_EQ(document.StoredCount(), 0);
    EXPECT_EQ(document.RecognisedCount(), 4);
    EXPECT_EQ(LogRecords().size(), 4u);
    EXPECT_EQ(modem.StoredCallCount(), 4);
}

// A download was interrupted after it had named the third call's file but before it recorded
// it, and while it wrote another one: the next download leaves neither behind. A file of the
// program's naming that no call of the modem brings again stays: it may be a fax whose
// record was lost.
TEST_F(ExactlyOnce, LeftoversOfAnInterruptedDownloadAreClearedAndOtherFilesKept)
{
    const std::vector<EmulatedCall> calls = SampleCalls();
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice}, "0");
    Download();
    const std::string log3 = ReadBytes(log.Path());
    WriteBytes(log.Path(), log3.substr(0, 2 * sizeof(FaxRecord)) + log3.substr(2 * sizeof(FaxRecord), 100));
    WriteBytes(dataFolder + "01020304.tif.part", "half a call");
    WriteBytes(dataFolder + "31235959.tif", "a fax whose record is gone");
    OpenSettings()->remove("DeleteFax");

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete) << messages;
    EXPECT_EQ(document.RecognisedCount(), 2);
    EXPECT_EQ(modem.StoredCallCount(), 0);
    EXPECT_EQ(ReadBytes(dataFolder + "31235959.tif"), "a fax whose record is gone");
    std::filesystem::remove(dataFolder + "31235959.tif");
    ExpectEveryCallStoredOnce(calls);
}

// How long a whole download of `calls` takes at the pauses set now, into a folder of its own.
std::chrono::microseconds WholeDownloadTime(const std::vector<EmulatedCall>& calls, DownloadObserver& observer)
{
    TempFolder program;
    const std::string folder = PrepareDataFolderIn(program.Path(), program.File("fallback")).path;
    CFaxLog log;
    log.SetPath(folder + kFaxLogName);
    CFaxDoc document(log, folder);
    ModemEmulator modem(calls);
    EXPECT_TRUE(modem.Start());
    OpenSettings()->setValue("Ports/COM1", QString::fromStdString(modem.DevicePath()));
    const auto start = std::chrono::steady_clock::now();
    document.DownloadFaxes(observer);
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Complete);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

// Downloads killed at random moments (while a page is written, a file named, a record
// appended, the modem told to delete) never lose a call, store none twice and leave nothing
// behind that a clean download would not clear.
TEST_F(ExactlyOnce, DownloadsKilledAtRandomMomentsLeaveEveryCallStoredOnce)
{
    constexpr int kKills = 40;
    const std::vector<EmulatedCall> calls = SampleCalls();
    SetPausePercent(2);
    WriteSettings({kNoDevice, kNoDevice, kNoDevice, kNoDevice});
    const auto wholeDownload = WholeDownloadTime(calls, *this);
    std::vector<EmulatedCall> held = calls;
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("kill moments from seed " + std::to_string(seed));
    std::minstd_rand random(seed);
    for (int kill = 0; kill < kKills; ++kill) {
        ModemEmulator modem(held);
        ASSERT_TRUE(modem.Start());
        WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            document.DownloadFaxes(*this);
            _exit(0);
        }
        usleep(static_cast<useconds_t>(random() % wholeDownload.count()));
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        if (modem.StoredCallCount() == 0)
            held.clear(); // a download ran to its end: the modem deleted its calls
    }
    SetPausePercent(10);
    ModemEmulator modem(held);
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_NE(document.LastOutcome(), CFaxDoc::Outcome::Failed) << messages;
    EXPECT_EQ(modem.StoredCallCount(), 0);
    ExpectEveryCallStoredOnce(calls);
}

struct LinkedLog {
    const char* name;
    bool targetExists;
};

// A log that is a symbolic link (to a text of the user's, or to nothing) takes no record: the
// download names it and stops before any call, and the modem keeps them all.
TEST_F(ExactlyOnce, LogThatIsASymbolicLinkIsNamedAndItsTargetLeftAlone)
{
    TempFolder elsewhere;
    const std::string target = elsewhere.File("notes.txt");
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});
    for (const LinkedLog c : {LinkedLog{"link to a file", true}, LinkedLog{"dangling link", false}}) {
        std::filesystem::remove(log.Path());
        std::filesystem::remove(target);
        if (c.targetExists)
            WriteBytes(target, "the user's own text");
        std::filesystem::create_symlink(target, log.Path());

        Download();

        EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Failed) << c.name;
        EXPECT_NE(messages.find("The fax log " + log.Path() + " cannot be read (it is a symbolic link"),
                  std::string::npos)
            << messages;
        EXPECT_EQ(std::filesystem::exists(target), c.targetExists) << c.name;
        EXPECT_EQ(ReadBytes(target), c.targetExists ? "the user's own text" : "") << c.name;
        EXPECT_FALSE(DataFolderHoldsFaxFiles()) << c.name;
    }
    EXPECT_EQ(CountOf(modem.Commands(), "AT+PCALL=1"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

// The data folder was replaced by a link: nothing is written where it leads, and the modem is
// not even asked.
TEST_F(ExactlyOnce, DataFolderThatIsASymbolicLinkTakesNoFax)
{
    TempFolder elsewhere;
    std::filesystem::remove_all(dataFolder);
    std::filesystem::create_directory_symlink(elsewhere.Path(), dataFolder.substr(0, dataFolder.size() - 1));
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::NoFolder);
    EXPECT_NE(messages.find("The data folder " + dataFolder + " cannot take new faxes (it is a symbolic link"),
              std::string::npos)
        << messages;
    EXPECT_TRUE(elsewhere.Names().empty());
    EXPECT_TRUE(modem.Commands().empty());
}

// The lock file is never opened through a link: no file appears where it leads, and the modem
// is not asked.
TEST_F(ExactlyOnce, LockFileThatIsASymbolicLinkIsNamedAndNothingDownloaded)
{
    TempFolder elsewhere;
    std::filesystem::create_symlink(elsewhere.File("lock"), dataFolder + kDownloadLockName);
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    WriteSettings({modem.DevicePath(), kNoDevice, kNoDevice, kNoDevice});

    Download();

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::NoFolder);
    EXPECT_NE(messages.find("cannot take new faxes (kelfax.lock: it is a symbolic link"), std::string::npos)
        << messages;
    EXPECT_TRUE(elsewhere.Names().empty());
    EXPECT_TRUE(modem.Commands().empty());
}

} // namespace
