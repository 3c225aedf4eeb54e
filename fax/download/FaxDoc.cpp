#include "FaxDoc.h"

#include "FaxFileName.h"
#include "FaxLog.h"
#include "SettingSwitch.h"
#include "StringTable.h"
#include "TiffWriter.h"

#include <QString>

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
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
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

void CFaxDoc::TellCount(int stringId, int count)
{
    char text[256];
    std::snprintf(text, sizeof text, LoadResString(stringId), count);
    observer->Notice(text, NoticeKind::Warning);
}

int CFaxDoc::DownloadFaxes(DownloadObserver& downloadObserver)
{
    observer = &downloadObserver;
    const int processed = Download();
    observer = nullptr;
    return processed;
}

int CFaxDoc::Download()
{
    storedCount = 0;
    logFailed = false;
    storedFiles.clear();
    if (!session.BeginFaxMode()) {
        observer->Notice(LoadResString(IDS_CANNOT_DETECT_MODEM) + session.PortFailures(), NoticeKind::NoModem);
        outcome = Outcome::NoModem;
        return 0;
    }
    callCount = session.QueryCallCount();
    if (callCount <= 0) {
        // A modem that fell silent (the port is closed then) has not said that it holds none.
        const bool answered = session.IsOpen();
        if (answered)
            Tell(IDS_NO_NEW_FAXES, NoticeKind::Information);
        else
            Tell(IDS_MODEM_SILENT);
        outcome = answered && session.EndFaxMode() == 1 ? Outcome::NoFaxes : Outcome::Failed;
        return 0;
    }

    bool everythingStored = true;
    for (int call = 1; call <= callCount && session.IsOpen() && !logFailed; ++call)
        everythingStored = DownloadCall(call) && everythingStored;

    // The modem deletes its calls only when every one of them is safely stored here, down
    // to the disk, so that a power cut right after cannot lose them.
    const bool safelyStored = everythingStored && FlushToDisk();
    bool callsDeleted = false;
    if (session.IsOpen() && safelyStored && DeleteFaxEnabled())
        callsDeleted = session.DeleteStoredCalls() == 1;
    // Every failed exchange has closed the port already, so nothing more reaches the modem.
    const bool dialogueEnded = session.IsOpen() && session.EndFaxMode() == 1;
    if (!dialogueEnded)
        outcome = Outcome::Failed;
    else
        outcome = safelyStored ? Outcome::Complete : Outcome::Incomplete;
    ReportOutcome(callsDeleted);
    return 1;
}

// Tells a download that left faxes in the modem (a complete one is the caller's to report).
void CFaxDoc::ReportOutcome(bool callsDeleted)
{
    if (outcome == Outcome::Failed && !callsDeleted)
        TellCount(IDS_DOWNLOAD_FAILED, storedCount);
    else if (outcome == Outcome::Incomplete)
        TellCount(IDS_DOWNLOAD_INCOMPLETE, storedCount);
}

// Flushes every fax file of this download, the log and the data folder to the disk.
bool CFaxDoc::FlushToDisk() const
{
    bool flushed = SyncPath(log.Path()) && SyncPath(dataFolder);
    for (const std::string& file : storedFiles)
        flushed = SyncPath(file) && flushed;
    return flushed;
}

// Selects a call, receives its pages and records it; true when all of it is stored. A failed
// exchange closes the port, which ends the download after this call. A call stored with a
// page missing is recorded as incomplete; the modem keeps it for the next download.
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
    if (!callEnded && filePath.empty())
        return false; // nothing of this call arrived; it stays in the modem
    if (!RecordCall(pagesStored && callEnded)) {
        // A fax file without a record would never be shown or deleted; the modem keeps the call.
        const int error = log.Error();
        if (!filePath.empty())
            unlink(filePath.c_str());
        char text[1024];
        std::snprintf(text, sizeof text, LoadResString(IDS_LOG_NOT_APPENDED), log.Path().c_str(),
                      LogErrorText(error).c_str());
        observer->Notice(text, NoticeKind::Warning);
        logFailed = true;
        return false;
    }
    ++storedCount;
    if (!filePath.empty())
        storedFiles.push_back(filePath);
    observer->RecordAdded(record);
    return pagesStored && callEnded;
}

// Receives the pages of one call into its fax file; true when every page was stored.
bool CFaxDoc::ReceiveCall(int call)
{
    pageCounter = 0;
    filePath.clear();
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
}

// Writes a page into the call's fax file, naming and creating the file at its first page.
bool CFaxDoc::StorePage(ReceivedPage& page, int call, CTiffWriter& writer)
{
    if (!page.complete)
        return false;
    // The file gives a page's length in 16 bits.
    if (page.lines > UINT16_MAX) {
        observer->Notice(
            QString::asprintf(LoadResString(IDS_PAGE_TOO_LONG), pageCounter + 1, call, page.lines).toStdString(),
            NoticeKind::Warning);
        return false;
    }
    const int append = filePath.empty() ? 0 : 1;
    if (append == 0) {
        filePath = ReserveFaxPath(dataFolder, LocalTimeNow());
        if (filePath.empty())
            return false;
    }
    return writer.WritePage(filePath, page.buffer.data.get(), dcsParams.vr(), static_cast<uint16_t>(page.lines),
                           page.buffer.bytes, append)
        == 1;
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
    SetRecordText(record.filePath, filePath); // fits: ReserveFaxPath refuses longer paths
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
