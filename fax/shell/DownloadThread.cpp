/*
 * Runs a fax download on its own thread and passes each thing it tells to a window-side observer
 * as a call queued on the context object's thread, so that observer runs there in the download's
 * order.
 */
#include "DownloadThread.h"

#include "FaxDoc.h"
#include "FaxRecord.h"

#include <QObject>

#include <utility>

CDownloadThread::CDownloadThread(CFaxDoc& document, DownloadObserver& windowObserver, QObject* postContext,
                                 std::function<void()> finished)
    : observer(windowObserver)
    , context(postContext)
    , thread([this, &document, finished = std::move(finished)] {
        // This object is the download's observer; the stop flag is how Stop reaches the running
        // download.
        document.DownloadFaxes(*this, &stop);
        // Queued after every callback the download made, so it reaches the window after them.
        Post(finished);
    })
{
}

CDownloadThread::~CDownloadThread()
{
    // Without Stop first, join would wait for the whole download to finish.
    Stop();
    thread.join();
}

void CDownloadThread::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

void CDownloadThread::RecordAdded(const FaxRecord& record)
{
    Post([&to = observer, record] { to.RecordAdded(record); });
}

void CDownloadThread::Notice(const std::string& text, NoticeKind kind)
{
    Post([&to = observer, text, kind] { to.Notice(text, kind); });
}

void CDownloadThread::CallStarted(int call, int callCount)
{
    Post([&to = observer, call, callCount] { to.CallStarted(call, callCount); });
}

void CDownloadThread::PageStarted(int call, int callCount, int page, int expectedBytes)
{
    Post([&to = observer, call, callCount, page, expectedBytes] { to.PageStarted(call, callCount, page, expectedBytes); });
}

void CDownloadThread::PageBytes(int bytes)
{
    Post([&to = observer, bytes] { to.PageBytes(bytes); });
}

void CDownloadThread::PageEnded()
{
    Post([&to = observer] { to.PageEnded(); });
}
