#include "NewFaxNotice.h"

#include "CellTexts.h"
#include "FaxLog.h"
#include "Viewer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The service answers at once; a bus that does not is as good as none.
constexpr int kCallTimeoutMs = 5000;

QString Sender(const FaxRecord& fax)
{
    return CellTexts(fax)[COLUMN_FAX_NUMBER].trimmed();
}

QString PagesText(int pages)
{
    return pages == 1 ? QStringLiteral("1 page") : QString("%1 pages").arg(pages);
}

// "SENDER, N pages", or "N pages" without a sender.
QString FaxLine(const FaxRecord& fax)
{
    const QString sender = Sender(fax);
    return sender.isEmpty() ? PagesText(fax.pages) : sender + ", " + PagesText(fax.pages);
}

QString Body(const std::vector<FaxRecord>& faxes, const QStringList& failures)
{
    QStringList lines;
    if (faxes.size() == 1)
        lines << "Received " + IsoDateTime(faxes.front()).left(16);
    else
        for (const FaxRecord& fax : faxes)
            lines << FaxLine(fax);
    return (lines + failures).join('\n');
}

// The newest fax that has pages to show; none when `faxes` have none.
const FaxRecord* NewestWithPages(const std::vector<FaxRecord>& faxes)
{
    for (auto fax = faxes.rbegin(); fax != faxes.rend(); ++fax)
        if (fax->pages > 0 && !RecordText(fax->filePath).empty())
            return &*fax;
    return nullptr;
}

// The viewer can show a fax only on a display (a timer's service has one when the desktop
// session passed it on to the user's systemd); else View is not offered.
bool ViewerCanShow()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    return false;
}

// Gives the record of `fax` its read mark, wherever the log holds it now.
void MarkRead(CFaxLog& log, const FaxRecord& fax)
{
    LogContents contents;
    if (!log.ReadAll(contents))
        return;
    for (size_t n = 0; n < contents.records.size(); ++n) {
        if (SameFax(contents.records[n], fax)) {
            FaxRecord record = contents.records[n];
            record.unread = 0;
            log.WriteRecord(static_cast<int>(n), record);
            return;
        }
    }
}

} // namespace

QString NoticeSummary(const std::vector<FaxRecord>& faxes)
{
    if (faxes.size() != 1)
        return QString("%1 new faxes").arg(faxes.size());
    const QString sender = Sender(faxes.front());
    return "New fax" + (sender.isEmpty() ? QString() : " from " + sender) + ", " + PagesText(faxes.front().pages);
}

bool NewFaxNotice::Show(const std::vector<FaxRecord>& faxes, const QStringList& failures)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (faxes.empty() || !bus.isConnected())
        return false;
    const QDBusMessage capabilities
        = bus.call(QDBusMessage::createMethodCall(kService, kPath, kService, "GetCapabilities"), QDBus::Block, kCallTimeoutMs);
    if (capabilities.type() != QDBusMessage::ReplyMessage)
        return false;
    const QStringList offered = capabilities.arguments().value(0).toStringList();
    QString body = Body(faxes, failures);
    if (offered.contains("body-markup"))
        body = body.toHtmlEscaped();
    QStringList choices;
    if (const FaxRecord* fax = NewestWithPages(faxes); fax != nullptr && offered.contains("actions") && ViewerCanShow()) {
        newest = *fax;
        actions = true;
        // "default" is a click on the notification itself, "view" a button of its own.
        choices = {"default", "View", "view", "View"};
        bus.connect(kService, kPath, kService, "ActionInvoked", this, SLOT(OnActionInvoked(uint,QString)));
        bus.connect(kService, kPath, kService, "NotificationClosed", this, SLOT(OnClosed(uint,uint)));
    }
    const QVariantMap hints {{"desktop-entry", "halvane-quenmar"}, {"category", "transfer.complete"}};
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
    notify << QStringLiteral("Quenmar") << uint(0) << QStringLiteral("halvane-quenmar") << NoticeSummary(faxes) << body
           << choices << hints << kAnswerWaitMs;
    const QDBusMessage reply = bus.call(notify, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    id = reply.arguments().value(0).toUInt();
    return true;
}

void NewFaxNotice::AwaitAnswer(CFaxLog& log)
{
    if (!actions || id == 0)
        return;
    QTimer::singleShot(kAnswerWaitMs, &waiting, &QEventLoop::quit);
    waiting.exec();
    if (!viewChosen)
        return;
    const std::string_view path = RecordText(newest.filePath);
    if (StartViewer(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())), ViewerMode::View))
        MarkRead(log, newest);
}

void NewFaxNotice::OnActionInvoked(uint notification, const QString& key)
{
    if (notification != id || (key != "default" && key != "view"))
        return;
    viewChosen = true;
    waiting.quit();
}

void NewFaxNotice::OnClosed(uint notification, uint)
{
    if (notification == id)
        waiting.quit();
}
