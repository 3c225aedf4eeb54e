// The window's side of a download: each record added becomes a row, the warnings open message
// boxes (no modem found with the port chooser offered), that the modem holds no faxes is kept for
// the status bar, and each page's data runs a bar in the status bar.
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

    // The notice that told a normal outcome (no faxes), for the status bar; "" when none came.
    const std::string& Information() const { return information; }
    // True when no modem was found and the user chose to pick the port.
    bool PortChoiceWanted() const { return portChoiceWanted; }

private:
    QStatusBar* statusBar;
    std::function<void(const FaxRecord&)> recordAdded;
    std::unique_ptr<CProgressBar> bar;
    std::string information;
    bool portChoiceWanted = false;
};
