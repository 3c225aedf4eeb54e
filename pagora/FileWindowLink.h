// One window per file: the window that shows a file listens on a local socket named from the
// file's canonical path (in $XDG_RUNTIME_DIR), and a viewer started on the same file asks that
// window to come to the front instead of opening a second one.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class FileWindowLink : public QObject {
    Q_OBJECT
public:
    explicit FileWindowLink(QObject* parent = nullptr);

    // Listens for the file now on show; an empty path stops listening.
    void Listen(const QString& filePath);

    // Asks the window that shows `filePath` to come to the front; false when none does.
    static bool RaiseWindowOf(const QString& filePath);

signals:
    void RaiseWanted();

private:
    QLocalServer* server = nullptr;
};
