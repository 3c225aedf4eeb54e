// The window's side of a download. Each record added becomes a row. The status bar shows what
// the download does (the fax and page being fetched, the bytes of the page) with a bar that
// stays from the start to the end of the download, and, when the modem has said nothing for a
// while, for how long. The messages are kept for the end of the download: the warnings then open
// message boxes (no modem found with the port chooser offered), a normal outcome (no faxes, a
// stop) goes to the status bar.
#pragma once

#include "DownloadObserver.h"
#include "ProgressBar.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QStatusBar;

class CDownloadProgress : public DownloadObserver {
public:
    // `statusBar` may be null: nothing is shown then.
    CDownloadProgress(QStatusBar* statusBar, std::function<void(const FaxRecord&)> recordAdded);

    void RecordAdded(const FaxRecord& record) override;
    void Notice(const std::string& text, NoticeKind kind) override;
    void CallStarted(int call, int callCount) override;
    void PageStarted(int call, int callCount, int page, int expectedBytes) override;
    void PageBytes(int bytes) override;
    void PageEnded() override;

    // The download was asked to stop.
    void Stopping();
    // Shows the warnings that the download told, in their order, once it has ended.
    void ShowWarnings();

    // The notice that told a normal outcome (no faxes, stopped), for the status bar; "" when
    // none came.
    const std::string& Information() const { return information; }
    // True when no modem was found and the user chose to pick the port.
    bool PortChoiceWanted() const { return portChoiceWanted; }

private:
    void Show(const QString& doing);
    void ShowPageBytes();
    void TellSilence();

    std::function<void(const FaxRecord&)> recordAdded;
    CProgressBar bar;
    QString doing;        // what the download does now, as the status bar tells it
    QElapsedTimer silence; // since the download last told something
    QTimer silenceTimer;
    int call = 0;
    int callCount = 0;
    int page = 0;
    int expectedBytes = 0;
    int pageBytes = 0;
    std::vector<std::pair<std::string, NoticeKind>> warnings;
    std::string information;
    bool portChoiceWanted = false;
    bool stopping = false;
};
