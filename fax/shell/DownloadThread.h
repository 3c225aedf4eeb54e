// A download on a thread of its own, so that the window stays alive while the modem talks.
// What the download tells its observer reaches the window's observer on the window's thread, in
// order, posted in the name of a context object (dropped if that goes first); the end of the
// download follows the last of it.
#pragma once

#include "DownloadObserver.h"
#include "Pause.h"

#include <functional>
#include <thread>

class CFaxDoc;
class QObject;

class CDownloadThread : private DownloadObserver {
public:
    // Starts downloading with `document` at once; `finished` runs when the download has ended.
    CDownloadThread(CFaxDoc& document, DownloadObserver& observer, QObject* context, std::function<void()> finished);
    // Stops the download and waits for its end.
    ~CDownloadThread();
    CDownloadThread(const CDownloadThread&) = delete;
    CDownloadThread& operator=(const CDownloadThread&) = delete;

    // Asks the download to end after the exchange with the modem under way (at once while it
    // waits for the modem).
    void Stop() { stop = true; }

private:
    void RecordAdded(const FaxRecord& record) override;
    void Notice(const std::string& text, NoticeKind kind) override;
    void CallStarted(int call, int callCount) override;
    void PageStarted(int call, int callCount, int page, int expectedBytes) override;
    void PageBytes(int bytes) override;
    void PageEnded() override;
    void Post(std::function<void()> call);

    DownloadObserver& observer;
    QObject* context;
    StopFlag stop{false};
    std::thread thread; // last: it starts once the rest is in place
};
