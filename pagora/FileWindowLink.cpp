/*
 * Keeps one viewer window per file through a local socket named after the file. Listen opens a
 * QLocalServer under that name, and each connection is answered with "raised" and emits
 * RaiseWanted. RaiseWindowOf is the asking side: it connects to the same name and reports true
 * only on that answer. Both sides derive the name with SocketName, so they agree for any path that
 * resolves to the same canonical file.
 */
#include "FileWindowLink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int ANSWER_WAIT_MS = 2000;

QString SocketName(const QString& filePath)
{
    const QString canonical = QFileInfo(filePath).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    // Hashing the canonical path gives a short name with no separators, the same for every path to
    // one file; 24 hex digits are kept. A file that does not exist has no canonical path and gets
    // no name.
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath("pagora-" + QString::fromLatin1(hash));
}

}

FileWindowLink::FileWindowLink(QObject* parent) : QObject(parent) {}

void FileWindowLink::Listen(const QString& filePath)
{
    // Only one server lives at a time: opening another file drops the socket of the previous one
    // first.
    delete server;
    server = nullptr;
    const QString name = filePath.isEmpty() ? QString() : SocketName(filePath);
    if (name.isEmpty())
        return;
    server = new QLocalServer(this);
    // Only the same user may connect to the socket.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a viewer that ended without closing it answers no one.
    if (!server->listen(name) && !RaiseWindowOf(filePath)) {
        // The socket name is removed and claimed again only when the first listen fails and no
        // window answers on it; when another viewer does answer, that window is raised and this
        // one keeps no socket.
        QLocalServer::removeServer(name);
        server->listen(name);
    }
    connect(server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* asking = server->nextPendingConnection()) {
            // The reply is what RaiseWindowOf looks for; each socket deletes itself once
            // disconnected.
            asking->write("raised\n");
            asking->flush();
            asking->disconnectFromServer();
            connect(asking, &QLocalSocket::disconnected, asking, &QObject::deleteLater);
            emit RaiseWanted();
        }
    });
}

bool FileWindowLink::RaiseWindowOf(const QString& filePath)
{
    const QString name = SocketName(filePath);
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    // Connecting and reading each wait at most 2000 ms, so a viewer that never answers delays the
    // caller by up to 4 seconds.
    if (!socket.waitForConnected(ANSWER_WAIT_MS))
        return false;
    // Any reply not starting with "raised", or none at all, counts as no window on show.
    return socket.waitForReadyRead(ANSWER_WAIT_MS) && socket.readAll().startsWith("raised");
}
