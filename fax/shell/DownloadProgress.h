// The window's side of a download: each record added becomes a row, the messages open
// message boxes and each page's data runs a bar in the status bar.
#pragma once

#include "DownloadObserver.h"
#include "ProgressBar.h"

#include <functional>
#include <memory>

class QStatusBar;

class CDownloadProgress : public DownloadObserver {
public:
    // `statusBar` may be null: the pages then show no bar.
    CDownloadProgress(QStatusBar* statusBar, std::function<void(const FaxRecord&)> recordAdded);

    void RecordAdded(const FaxRecord& record) override;
    void Notice(const std::string& text, NoticeKind kind) override;
    void PageStarted(int call, int callCount, int page, int expectedBytes) override;
    void PageBytes(int bytes) override;
    void PageEnded() override;

private:
    QStatusBar* statusBar;
    std::function<void(const FaxRecord&)> recordAdded;
    std::unique_ptr<CProgressBar> bar;
};
