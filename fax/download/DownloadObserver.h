// What a download tells the window or the command line that started it: the records it adds,
// its messages, the call it fetches and how each page's data arrives.
#pragma once

#include <string>

struct FaxRecord;

// Warning: why the download stopped or left faxes in the modem; NoModem: that no modem answered,
// with why for each port tried; Information: that the modem holds no faxes.
enum class NoticeKind { Warning, NoModem, Information };

class DownloadObserver {
public:
    // A call's record has just been appended to the log.
    virtual void RecordAdded(const FaxRecord& record) = 0;
    // A message for the user, of the kind given.
    virtual void Notice(const std::string& text, NoticeKind kind) = 0;
    // Call `call` of the `callCount` stored in the modem is being fetched (an observer that
    // shows no progress need not hear it).
    virtual void CallStarted(int /*call*/, int /*callCount*/) {}
    // Page `page` (from 1) of call `call` of `callCount` starts; about `expectedBytes` of data
    // are announced.
    virtual void PageStarted(int call, int callCount, int page, int expectedBytes) = 0;
    // Another `bytes` of the page's data arrived.
    virtual void PageBytes(int bytes) = 0;
    // The page's data has ended, whole or not.
    virtual void PageEnded() = 0;

protected:
    ~DownloadObserver() = default;
};
