#include "FaxDoc.h"

#include "DataFiles.h"
#include "DataFolder.h"
#include "DownloadLock.h"
#include "FaxFileName.h"
#include "FaxLog.h"
#include "SettingSwitch.h"
#include "StringTable.h"
#include "TiffWriter.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Writes a file's or folder's data through to the disk; false when that fails.
bool SyncPath(const std::string& path)
{
    const int fd = OpenDataFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

// Tells the observer how the data of one page arrives.
class PageReport : public PageProgress {
public:
    PageReport(DownloadObserver& observer, int call, int callCount, int page)
        : observer(observer)
        , call(call)
        , callCount(callCount)
        , page(page)
    {
    }
    void PageStarted(int expectedBytes) override { observer.PageStarted(call, callCount, page, expectedBytes); }
    void PageBytes(int bytes) override { observer.PageBytes(bytes); }

private:
    DownloadObserver& observer;
    const int call;
    const int callCount;
    const int page;
};

} // namespace

CFaxDoc::CFaxDoc(CFaxLog& faxLog, std::string folder)
    : log(faxLog)
    , dataFolder(std::move(folder))
{
}

void CFaxDoc::Tell(int stringId, NoticeKind kind)
{
    observer->Notice(LoadResString(stringId), kind);
}

void CFaxDoc::TellCount(int stringId, int count, NoticeKind kind)
{
    char text[256];
    std::snprintf(text, sizeof text, LoadResString(stringId), count);
    observer->Notice(text, kind);
}

void CFaxDoc::TellPath(int stringId, const std::string& path, const std::string& reason)
{
    char text[1024];
    std::snprintf(text, sizeof text, LoadResString(stringId), path.c_str(), reason.c_str());
    observer->Notice(text, NoticeKind::Warning);
}

int CFaxDoc::DownloadFaxes(DownloadObserver& downloadObserver, const StopFlag* stop)
{
    observer = &downloadObserver;
    session.SetStopFlag(stop);
    const int processed = Download();
    session.SetStopFlag(nullptr);
    observer = nullptr;
    return processed;
}

int CFaxDoc::Download()
{
    storedCount = 0;
    recognisedCount = 0;
    logFailed = false;
    writeFailed = false;
    countDiffers = false;
    deleteRefused = false;
    if (const std::string reason = MakeDataFolderWritable(dataFolder); !reason.empty()) {
        TellPath(IDS_DATA_FOLDER_NOT_WRITABLE, dataFolder, reason);
        outcome = Outcome::NoFolder;
        return 0;
    }
    // Held until the download returns; another download steps back instead of waiting.
    const DownloadLock lock(dataFolder);
    if (!lock.Held()) {
        if (lock.Error() == EWOULDBLOCK) {
            Tell(IDS_DOWNLOAD_RUNNING, NoticeKind::Information);
            outcome = Outcome::Busy;
        } else {
            TellPath(IDS_DATA_FOLDER_NOT_WRITABLE, dataFolder,
                     std::string(kDownloadLockName) + ": " + DataFileErrorText(lock.Error()));
            outcome = Outcome::NoFolder;
        }
        return 0;
    }
    if (!session.BeginFaxMode()) {
        if (session.Interrupted())
            return EndStopped(0);
        observer->Notice(LoadResString(IDS_CANNOT_DETECT_MODEM) + session.PortFailures(), NoticeKind::NoModem);
        outcome = Outcome::NoModem;
        return 0;
    }
    if (!TakeStock()) {
        session.EndFaxMode();
        outcome = Outcome::Failed;
        return 0;
    }
    callCount = session.QueryCallCount();
    if (session.Interrupted())
        return EndStopped(0);
    if (callCount <= 0) {
        // A count that the modem would not give, or a modem that fell silent (the port is closed
        // then), says nothing of the calls it holds.
        const bool answered = session.IsOpen();
        if (callCount == 0)
            Tell(IDS_NO_NEW_FAXES, NoticeKind::Information);
        else
            Tell(answered ? IDS_COUNT_UNKNOWN : IDS_MODEM_SILENT);
        const bool ended = answered && session.EndFaxMode() == 1;
        outcome = callCount == 0 && ended ? Outcome::NoFaxes : Outcome::Failed;
        return 0;
    }

    bool everythingStored = true;
    for (int call = 1; call <= callCount && session.IsOpen() && !logFailed && !writeFailed && !session.StopRequested();
         ++call) {
        observer->CallStarted(call, callCount);
        everythingStored = DownloadCall(call) && everythingStored;
    }

    // The modem deletes its calls only when every one of them is safely stored here, down
    // to the disk, so that a power cut right after cannot lose them.
    const bool safelyStored = everythingStored && FlushToDisk();
    bool callsDeleted = false;
    if (session.IsOpen() && safelyStored && DeleteFaxEnabled())
        callsDeleted = DeleteStoredCalls();
    if (session.StopRequested() && !callsDeleted)
        return EndStopped(1);
    // Every failed exchange has closed the port already, so nothing more reaches the modem.
    const bool dialogueEnded = session.IsOpen() && session.EndFaxMode() == 1;
    if (!dialogueEnded)
        outcome = Outcome::Failed;
    else
        outcome = safelyStored && !countDiffers ? Outcome::Complete : Outcome::Incomplete;
    ReportOutcome(callsDeleted);
    return 1;
}

// Ends a download that was asked to stop: the modem, if it still listens, leaves the retrieval
// mode and keeps every call; what was stored stays.
int CFaxDoc::EndStopped(int processed)
{
    if (session.IsOpen())
        session.EndFaxMode();
    outcome = Outcome::Stopped;
    TellCount(storedCount == 1 ? IDS_DOWNLOAD_STOPPED_ONE : IDS_DOWNLOAD_STOPPED, storedCount,
              NoticeKind::Information);
    return processed;
}

// Reads the log and clears what an interrupted download left in the data folder. The download
// lock is held, so no other download runs while this one stores its calls.
bool CFaxDoc::TakeStock()
{
    LogContents contents;
    if (!log.ReadAll(contents)) {
        TellPath(IDS_LOG_UNREADABLE, log.Path(), LogErrorText(log.Error()));
        return false;
    }
    store.TakeStock(dataFolder, contents.records);
    return true;
}

// The modem is told to delete its calls only when it holds just the calls stored in this
// download: a call that it left out of its first count, or that came in meanwhile, stays.
bool CFaxDoc::DeleteStoredCalls()
{
    const int held = session.QueryCallCount();
    const int stored = storedCount + recognisedCount;
    if (held != stored) {
        if (!session.IsOpen() || session.Interrupted())
            return false; // fell silent: the download failed
        if (held == CModemSession::kNoCount)
            Tell(IDS_COUNT_UNKNOWN);
        else
            observer->Notice(QString::asprintf(LoadResString(IDS_COUNT_CHANGED), held, stored).toStdString(),
                             NoticeKind::Warning);
        countDiffers = true;
        return false;
    }
    if (session.DeleteStoredCalls() == 1)
        return true;
    deleteRefused = true;
    return false;
}

// Tells a download that left faxes in the modem (a complete one is the caller's to report).
void CFaxDoc::ReportOutcome(bool callsDeleted)
{
    if (outcome == Outcome::Failed && deleteRefused)
        TellCount(IDS_DELETE_REFUSED, storedCount + recognisedCount);
    else if (outcome == Outcome::Failed && !callsDeleted)
        TellCount(IDS_DOWNLOAD_FAILED, storedCount);
    else if (outcome == Outcome::Incomplete && !countDiffers)
        TellCount(IDS_DOWNLOAD_INCOMPLETE, storedCount);
}

// Flushes the log and the data folder to the disk; the fax files went there one by one.
bool CFaxDoc::FlushToDisk() const
{
    return SyncPath(log.Path()) && SyncPath(dataFolder);
}

// Selects a call, receives its pages and stores it once; true when all of it is stored (or had
// been stored by an earlier download). A failed exchange closes the port, which ends the
// download after this call. A call stored with a page missing is recorded as incomplete; the
// modem keeps it for the next download.
bool CFaxDoc::DownloadCall(int call)
{
    callInfo = CallInfo();
    dcsParams = DcsParams();
    hangupStatus = 0;
    pageSize = 0;
    if (!session.SelectCall(call, callInfo, dcsParams))
        return false;
    const bool pagesStored = ReceiveCall(call);
    const bool callEnded = session.IsOpen(); // the modem closed the call with "OK"
    if (writeError != 0) {
        DiscardPart();
        TellPath(IDS_FAX_NOT_WRITTEN, partPath.empty() ? dataFolder : partPath, DataFileErrorText(writeError));
        writeFailed = true;
        return false;
    }
    if (session.Interrupted()) {
        DiscardPart(); // the call stays in the modem, whole, for the next download
        return false;
    }
    if (!callEnded && partPath.empty())
        return false; // nothing of this call arrived; it stays in the modem
    const bool complete = pagesStored && callEnded;
    if (complete && store.IsStored(callInfo, pageCounter, partPath)) {
        DiscardPart();
        ++recognisedCount;
        return true;
    }
    if (!PublishCall())
        return false;
    if (!RecordCall(complete)) {
        // A fax file without a record would never be shown or deleted; the modem keeps the call.
        const int error = log.Error();
        if (!filePath.empty())
            unlink(filePath.c_str());
        TellPath(IDS_LOG_NOT_APPENDED, log.Path(), LogErrorText(error));
        logFailed = true;
        return false;
    }
    ++storedCount;
    observer->RecordAdded(record);
    return complete;
}

// Receives the pages of one call into its temporary fax file; true when every page was stored.
bool CFaxDoc::ReceiveCall(int call)
{
    pageCounter = 0;
    pagesInFile = 0;
    partPath.clear();
    filePath.clear();
    writeError = 0;
    CTiffWriter writer;
    bool allStored = true;
    while (session.RequestPage(dcsParams, pageSize, hangupStatus)) {
        ReceivedPage page;
        ReceivePage(call, page);
        allStored = StorePage(page, call, writer) && allStored;
        ++pageCounter;
    }
    return allStored;
}

// Receives the data of the next page, telling the observer how it arrives; the memory
// failures are told once the page is drained, so the modem's data does not pile up meanwhile.
void CFaxDoc::ReceivePage(int call, ReceivedPage& page)
{
    PageReport report(*observer, call, callCount, pageCounter + 1);
    session.ReceivePageData((static_cast<size_t>(pageSize) + 1) * 1024, page, report);
    observer->PageEnded();
    if (page.memory == PageMemory::NotAllocated)
        observer->Notice("Insufficient memory available\n", NoticeKind::Warning);
    else if (page.memory == PageMemory::NotGrown)
        observer->Notice("Can not realloc memory", NoticeKind::Warning);
    if (page.overLimit) {
        char text[256];
        std::snprintf(text, sizeof text, LoadResString(IDS_PAGE_OVER_LIMIT), pageCounter + 1, call,
                      session.PageLimit());
        observer->Notice(text, NoticeKind::Warning);
    }
}

// Writes a page into the call's temporary fax file, creating the file at its first page.
// Once a write has failed, the call is not stored at all, so no later page is written.
bool CFaxDoc::StorePage(ReceivedPage& page, int call, CTiffWriter& writer)
{
    if (!page.complete || writeError != 0)
        return false;
    // The file gives a page's length in 16 bits.
    if (page.lines > UINT16_MAX) {
        observer->Notice(
            QString::asprintf(LoadResString(IDS_PAGE_TOO_LONG), pageCounter + 1, call, page.lines).toStdString(),
            NoticeKind::Warning);
        return false;
    }
    if (partPath.empty()) {
        partPath = ReservePartPath(dataFolder, LocalTimeNow());
        if (partPath.empty()) {
            writeError = errno;
            return false;
        }
    }
    if (writer.WritePage(partPath, page.buffer.data.get(), dcsParams.vr(), static_cast<uint16_t>(page.lines),
                         page.buffer.bytes, pagesInFile > 0 ? 1 : 0)
        != 1) {
        writeError = writer.Error();
        return false;
    }
    ++pagesInFile;
    return true;
}

// Gives the call's temporary file, down on the disk, its fax file's name; a copy that an
// interrupted download left of the same call goes. True when the call has its file (or, without
// pages, needs none); else the failure is told and the download stops.
bool CFaxDoc::PublishCall()
{
    if (partPath.empty())
        return true;
    store.RemoveEarlierCopies(partPath);
    errno = 0;
    if (SyncPath(partPath)) {
        filePath = PublishFaxFile(partPath);
        if (!filePath.empty() && SyncPath(dataFolder))
            return true;
    }
    const int error = errno != 0 ? errno : EIO;
    if (!filePath.empty())
        unlink(filePath.c_str());
    DiscardPart();
    TellPath(IDS_FAX_NOT_WRITTEN, filePath.empty() ? partPath : filePath, DataFileErrorText(error));
    filePath.clear();
    writeFailed = true;
    return false;
}

void CFaxDoc::DiscardPart()
{
    if (!partPath.empty())
        unlink(partPath.c_str());
}

// Fills the call's log record and appends it; false when the log could not take it.
bool CFaxDoc::RecordCall(bool complete)
{
    const std::tm now = LocalTimeNow();
    record = FaxRecord{};
    record.year = now.tm_year + 1900;
    record.month = now.tm_mon + 1;
    record.day = now.tm_mday;
    record.hour = now.tm_hour;
    record.minute = now.tm_min;
    record.second = now.tm_sec;
    record.hangupStatus = static_cast<uint16_t>(hangupStatus);
    record.pages = pageCounter;
    record.duration = callInfo.duration;
    record.unread = 1;
    record.reserved = complete ? 0 : kRecordIncomplete;
    SetRecordText(record.faxNumber, RecordText(callInfo.faxNumber));
    SetRecordText(record.filePath, filePath); // fits: ReservePartPath refuses longer paths
    return log.AppendRecord(record) == 1;
}

// "DeleteFax": absent means delete; a value that is no switch keeps the calls in the modem.
bool CFaxDoc::DeleteFaxEnabled()
{
    const SwitchReading deleteFax = ReadSettingSwitch("", "DeleteFax");
    if (deleteFax == SwitchReading::Unreadable) {
        std::fputs("fax: the setting DeleteFax is neither a number nor true/false, yes/no, on/off; "
                   "the faxes stay in the modem\n",
                   stderr);
        return false;
    }
    return deleteFax != SwitchReading::Off;
}
