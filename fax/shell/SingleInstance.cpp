#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kConnectTimeoutMs = 1000;
constexpr int kNameHashBytes = 8; // 16 hexadecimal digits name the data folder
}

SingleInstance::SingleInstance(const QString& instanceKey)
    : key(instanceKey)
{
}

QString SingleInstance::KeyFor(const std::string& dataFolder)
{
    // Qt makes the runtime folder, or checks it, as the user's alone (mode 0700).
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QByteArray hash
        = QCryptographicHash::hash(QByteArray::fromStdString(dataFolder), QCryptographicHash::Sha256).left(kNameHashBytes);
    return runtime + "/pelorin-fax-" + QString::fromLatin1(hash.toHex());
}

bool SingleInstance::AskRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(key);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write("come forward\n");
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

// A socket left behind by an instance that was killed would block listening, so it goes first.
bool SingleInstance::Listen(std::function<void()> handler)
{
    comeForward = std::move(handler);
    QLocalServer::removeServer(key);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
            comeForward();
        }
    });
    return server.listen(key);
}
