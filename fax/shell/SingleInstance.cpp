#include "SingleInstance.h"

#include <QLocalSocket>

#include <unistd.h>

namespace {
constexpr int kConnectTimeoutMs = 1000;
}

SingleInstance::SingleInstance(const QString& instanceKey)
    : key(instanceKey)
{
}

QString SingleInstance::UserKey()
{
    return QString("pelorin-fax-%1").arg(getuid());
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
