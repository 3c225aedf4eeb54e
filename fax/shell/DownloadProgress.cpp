#include "DownloadProgress.h"

#include "MessageBox.h"
#include "StringTable.h"

#include <QLocale>

#include <utility>

namespace {

// The bar takes this share of the status bar's pane after its text.
constexpr int kBarSizePercent = 99;
// The modem's own pauses last up to two seconds; a longer silence is told, second by second.
constexpr int kSilenceToldAfterMs = 3000;
constexpr int kSilenceTickMs = 1000;

QString Bytes(int bytes)
{
    return QLocale().formattedDataSize(bytes, 0, QLocale::DataSizeTraditionalFormat);
}

} // namespace

CDownloadProgress::CDownloadProgress(QStatusBar* statusBar, std::function<void(const FaxRecord&)> onRecordAdded)
    : recordAdded(std::move(onRecordAdded))
    , bar(statusBar, LoadResString(IDS_CONNECTING), kBarSizePercent, 0, 0)
    , doing(LoadResString(IDS_CONNECTING))
{
    silence.start();
    QObject::connect(&silenceTimer, &QTimer::timeout, [this] { TellSilence(); });
    silenceTimer.start(kSilenceTickMs);
}

void CDownloadProgress::RecordAdded(const FaxRecord& record)
{
    silence.restart();
    recordAdded(record);
}

void CDownloadProgress::Notice(const std::string& text, NoticeKind kind)
{
    if (kind == NoticeKind::Information)
        information = text;
    else
        warnings.emplace_back(text, kind);
}

void CDownloadProgress::ShowWarnings()
{
    for (const auto& [text, kind] : warnings) {
        if (kind == NoticeKind::NoModem)
            portChoiceWanted
                = ShowMessageOffering(QString::fromLocal8Bit(text.c_str()), LoadResString(IDS_CHOOSE_PORT));
        else
            ShowMessage(text.c_str());
    }
    warnings.clear();
}

void CDownloadProgress::CallStarted(int newCall, int newCallCount)
{
    call = newCall;
    callCount = newCallCount;
    bar.SetRange(0, 0);
    Show(QString::asprintf(LoadResString(IDS_CALL_PROGRESS), call, callCount));
}

// The bar runs up to the page size that the modem announced.
void CDownloadProgress::PageStarted(int newCall, int newCallCount, int newPage, int expected)
{
    call = newCall;
    callCount = newCallCount;
    page = newPage;
    expectedBytes = expected;
    pageBytes = 0;
    bar.SetRange(0, expectedBytes);
    bar.SetPos(0);
    ShowPageBytes();
}

void CDownloadProgress::PageBytes(int bytes)
{
    pageBytes += bytes;
    bar.OffsetPos(bytes);
    ShowPageBytes();
}

// The page's bytes as they came; between pages the bar only shows that the download goes on.
void CDownloadProgress::PageEnded()
{
    expectedBytes = 0;
    ShowPageBytes();
    bar.SetRange(0, 0);
}

// What the download still tells while it stops does not replace this.
void CDownloadProgress::Stopping()
{
    Show(LoadResString(IDS_STOPPING));
    stopping = true;
}

// "Fax 2 of 3, page 1: 12 kB of 40 kB", or "Fax 2 of 3, page 1: 40 kB" once the page has ended
void CDownloadProgress::ShowPageBytes()
{
    QString bytes = Bytes(pageBytes);
    if (expectedBytes > 0)
        bytes = QString("%1 of %2").arg(bytes, Bytes(expectedBytes));
    Show(QString::asprintf(LoadResString(IDS_PAGE_PROGRESS), call, callCount, page, bytes.toUtf8().constData()));
}

void CDownloadProgress::Show(const QString& text)
{
    if (stopping)
        return;
    doing = text;
    silence.restart();
    bar.SetText(doing);
}

// "Fax 2 of 3, page 1: 12 kB of 40 kB - waiting for the modem... 5 s"
void CDownloadProgress::TellSilence()
{
    if (silence.elapsed() < kSilenceToldAfterMs)
        return;
    const QByteArray text = doing.toUtf8();
    bar.SetText(QString::asprintf(LoadResString(IDS_WAITING_FOR_MODEM), text.constData(),
                                  static_cast<int>(silence.elapsed() / 1000)));
}
