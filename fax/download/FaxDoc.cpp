#include "FaxDoc.h"

#include "FaxFileName.h"
#include "FaxLog.h"
#include "MessageBox.h"
#include "Registry.h"
#include "StringTable.h"
#include "TiffWriter.h"

#include <QString>

#include <ctime>

namespace {

std::tm LocalTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

int CFaxDoc::DownloadFaxes(const std::function<void(const FaxRecord&)>& recordAdded)
{
    if (!session.BeginFaxMode()) {
        ShowMessage(IDS_CANNOT_DETECT_MODEM);
        outcome = Outcome::NoModem;
        return 0;
    }
    session.callCount = session.QueryCallCount();
    if (session.callCount <= 0) {
        ShowMessage(IDS_NO_NEW_FAXES);
        const bool answered = session.IsOpen(); // closed when the count never came
        outcome = answered && session.EndFaxMode() == 1 ? Outcome::NoFaxes : Outcome::Failed;
        return 0;
    }

    bool everythingStored = true;
    for (int call = 1; call <= session.callCount && session.IsOpen(); ++call)
        everythingStored = DownloadCall(call, recordAdded) && everythingStored;

    // The modem deletes its calls only when every one of them is safely stored here.
    if (session.IsOpen() && everythingStored && DeleteFaxEnabled())
        session.DeleteStoredCalls();
    // Every failed exchange has closed the port already, so nothing more reaches the modem.
    const bool dialogueEnded = session.IsOpen() && session.EndFaxMode() == 1;
    if (!dialogueEnded)
        outcome = Outcome::Failed;
    else
        outcome = everythingStored ? Outcome::Complete : Outcome::Incomplete;
    return 1;
}

// Selects a call, receives its pages and records it; true when all of it is stored. A failed
// exchange closes the port, which ends the download after this call.
bool CFaxDoc::DownloadCall(int call, const std::function<void(const FaxRecord&)>& recordAdded)
{
    callInfo = CallInfo();
    dcsParams = DcsParams();
    hangupStatus = 0;
    pageSize = 0;
    pageStatus = PageStatus();
    if (!session.SelectCall(call, callInfo, dcsParams))
        return false;
    const bool pagesStored = ReceiveCall(call);
    const bool callEnded = session.IsOpen(); // the modem closed the call with "OK"
    if (!callEnded && filePath.empty())
        return false; // nothing of this call arrived; it stays in the modem
    const bool recorded = RecordCall();
    if (recorded && recordAdded)
        recordAdded(record);
    return pagesStored && callEnded && recorded;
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
        session.ReceivePageData((static_cast<size_t>(pageSize) + 1) * 1024, call, pageCounter, page);
        pageStatus = page.status;
        allStored = StorePage(page, call, writer) && allStored;
        ++pageCounter;
    }
    return allStored;
}

// Writes a page into the call's fax file, naming and creating the file at its first page.
bool CFaxDoc::StorePage(ReceivedPage& page, int call, CTiffWriter& writer)
{
    if (!page.complete)
        return false;
    // The file gives a page's length in 16 bits.
    if (page.lines > UINT16_MAX) {
        ShowMessage(QString::asprintf(LoadResString(IDS_PAGE_TOO_LONG), pageCounter + 1, call, page.lines)
                        .toLocal8Bit()
                        .constData());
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
bool CFaxDoc::RecordCall()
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
    SetRecordText(record.faxNumber, RecordText(callInfo.faxNumber));
    SetRecordText(record.filePath, filePath); // fits: ReserveFaxPath refuses longer paths
    return faxLog().AppendRecord(record) == 1;
}

// "DeleteFax": 0 keeps the calls in the modem; absent or unreadable means 1.
bool CFaxDoc::DeleteFaxEnabled()
{
    return ReadRegistryDword("", "DeleteFax", 1) != 0;
}
