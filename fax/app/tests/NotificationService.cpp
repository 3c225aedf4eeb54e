// notification-service: a stand-in for the desktop's notification service, for the tests on a
// private session bus. It owns org.freedesktop.Notifications, writes each Notify call into
// RECORD-FILE as one line of JSON, and a moment later either invokes the action KEY of it
// (--invoke KEY) or closes it. "ready" on standard output says that it owns the name.
//   notification-service RECORD-FILE [--invoke KEY]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kAnswerDelayMs = 100;

class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    NotificationService(QString recordFile, QString invokedKey)
        : recordFile(std::move(recordFile))
        , invokedKey(std::move(invokedKey))
    {
    }

public slots:
    QStringList GetCapabilities() { return {"actions", "body"}; }

    uint Notify(const QString& appName, uint, const QString& appIcon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        const uint id = ++lastId;
        QFile file(recordFile);
        if (file.open(QIODevice::Append)) {
            const QJsonObject call {{"app", appName},       {"icon", appIcon},
                                    {"summary", summary},   {"body", body},
                                    {"actions", QJsonArray::fromStringList(actions)},
                                    {"hints", QJsonArray::fromStringList(hints.keys())},
                                    {"expire", expireTimeout}};
            file.write(QJsonDocument(call).toJson(QJsonDocument::Compact) + "\n");
        }
        QTimer::singleShot(kAnswerDelayMs, this, [this, id] {
            if (!invokedKey.isEmpty())
                emit ActionInvoked(id, invokedKey);
            emit NotificationClosed(id, invokedKey.isEmpty() ? 2 : 1);
        });
        return id;
    }

    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QString recordFile;
    QString invokedKey;
    uint lastId = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2 && !(arguments.size() == 4 && arguments[2] == "--invoke")) {
        std::fputs("usage: notification-service RECORD-FILE [--invoke KEY]\n", stderr);
        return 2;
    }
    NotificationService service(arguments[1], arguments.value(3));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/Notifications", &service,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "notification-service: %s\n", bus.lastError().message().toLocal8Bit().constData());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return application.exec();
}

#include "NotificationService.moc"
