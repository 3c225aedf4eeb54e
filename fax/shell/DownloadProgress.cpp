#include "DownloadProgress.h"

#include "MessageBox.h"

#include <utility>

namespace {

// The bar takes this share of the status bar's width after its text.
constexpr int kBarSizePercent = 99;

} // namespace

CDownloadProgress::CDownloadProgress(QStatusBar* bar, std::function<void(const FaxRecord&)> onRecordAdded)
    : statusBar(bar)
    , recordAdded(std::move(onRecordAdded))
{
}

void CDownloadProgress::RecordAdded(const FaxRecord& record)
{
    recordAdded(record);
}

void CDownloadProgress::Notice(const std::string& text, NoticeKind kind)
{
    ShowMessage(text.c_str(), kind == NoticeKind::Information ? MessageIcon::Information : MessageIcon::Warning);
}

// The bar runs up to the page size that the modem announced.
void CDownloadProgress::PageStarted(int call, int callCount, int page, int expectedBytes)
{
    bar = std::make_unique<CProgressBar>(statusBar, QString::asprintf("%d/%d - Page %d", call, callCount, page),
                                         kBarSizePercent, expectedBytes, 0);
}

void CDownloadProgress::PageBytes(int bytes)
{
    if (bar != nullptr)
        bar->OffsetPos(bytes);
}

void CDownloadProgress::PageEnded()
{
    bar.reset();
}
