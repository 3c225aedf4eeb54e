#include "ReceiveCommand.h"

#include "ExitStatus.h"
#include "FaxDoc.h"
#include "FaxLog.h"
#include "NewFaxFollowUp.h"
#include "StringTable.h"
#include "TextSafety.h"

#include <csignal>
#include <cstdio>
#include <vector>

namespace {

// Set by Ctrl+C (SIGINT) or SIGTERM during the download, which then stops after the exchange
// with the modem under way.
StopFlag interrupted{false};

extern "C" void RequestStop(int)
{
    interrupted.store(true);
}

// While it lives, SIGINT and SIGTERM ask the download to stop; a second one ends the program at
// once (the next download clears what that leaves).
class StopOnSignals {
public:
    StopOnSignals()
    {
        struct sigaction action {};
        action.sa_handler = RequestStop;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &savedInterrupt);
        sigaction(SIGTERM, &action, &savedTerminate);
    }
    ~StopOnSignals()
    {
        sigaction(SIGINT, &savedInterrupt, nullptr);
        sigaction(SIGTERM, &savedTerminate, nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction savedInterrupt {};
    struct sigaction savedTerminate {};
};

// The command line's side of a download: records on standard output, messages on standard
// error, no progress. In the background only the warnings are told.
class PrintedDownload : public DownloadObserver {
public:
    explicit PrintedDownload(bool background)
        : background(background)
    {
    }
    void RecordAdded(const FaxRecord& record) override;
    const std::vector<FaxRecord>& Stored() const { return stored; }
    void Notice(const std::string& text, NoticeKind kind) override
    {
        if (!background || kind == NoticeKind::Warning)
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    void PageStarted(int, int, int, int) override {}
    void PageBytes(int) override {}
    void PageEnded() override {}

private:
    const bool background;
    std::vector<FaxRecord> stored;
};

// One line per stored call: time stamp, station, hang-up status, pages, duration, file.
void PrintedDownload::RecordAdded(const FaxRecord& record)
{
    const std::string_view faxNumber = RecordText(record.faxNumber);
    const QByteArray station
        = WithoutControls(QString::fromLocal8Bit(faxNumber.data(), static_cast<qsizetype>(faxNumber.size())))
              .toLocal8Bit();
    std::printf("%04d-%02d-%02d %02d:%02d:%02d\t%s\t%u\t%d\t%d\t%s\n", record.year, record.month, record.day,
                record.hour, record.minute, record.second, station.constData(),
                static_cast<unsigned>(record.hangupStatus), record.pages, record.duration,
                std::string(RecordText(record.filePath)).c_str());
    std::fflush(stdout);
    stored.push_back(record);
}

} // namespace

int RunReceiveCommand(CFaxLog& log, const std::string& dataFolder, bool background)
{
    CFaxDoc document(log, dataFolder);
    PrintedDownload printer(background);
    interrupted = false;
    {
        const StopOnSignals stopOnSignals;
        document.DownloadFaxes(printer, &interrupted);
    }
    if (document.RecognisedCount() > 0 && !background) {
        std::fprintf(stderr, LoadResString(IDS_ALREADY_STORED), document.RecognisedCount());
        std::fputc('\n', stderr);
    }
    // A stopped download ends at once; its new faxes wait in the list, unread.
    if (interrupted.load())
        return kExitInterrupted;
    FollowUpNewFaxes(log, printer.Stored(), background);
    switch (document.LastOutcome()) {
    case CFaxDoc::Outcome::Complete:
    case CFaxDoc::Outcome::NoFaxes: return kExitSuccess;
    case CFaxDoc::Outcome::Busy:
    case CFaxDoc::Outcome::NoModem: return background ? kExitSuccess : kExitFailure;
    case CFaxDoc::Outcome::NoFolder: return kExitFailure;
    case CFaxDoc::Outcome::Incomplete:
    case CFaxDoc::Outcome::Failed: return kExitDownload;
    case CFaxDoc::Outcome::Stopped: return kExitInterrupted;
    }
    return kExitDownload;
}
