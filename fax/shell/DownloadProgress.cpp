#include "DownloadProgress.h"

#include "MessageBox.h"
#include "StringTable.h"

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
    switch (kind) {
    case NoticeKind::Warning: ShowMessage(text.c_str()); break;
    case NoticeKind::NoModem:
        portChoiceWanted = ShowMessageOffering(QString::fromLocal8Bit(text.c_str()), LoadResString(IDS_CHOOSE_PORT));
        break;
    case NoticeKind::Information: information = text; break;
    }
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
