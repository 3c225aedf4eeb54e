// Keeps one windowed instance per user and data folder: a later start finds the running one
// through a local socket, asks it to come forward, and ends. The socket lives in the user's
// private runtime folder ($XDG_RUNTIME_DIR), where no other user can make or block it, and is
// named from the data folder, so a second installation with a data folder of its own runs as
// an instance of its own.
#pragma once

#include <QLocalServer>
#include <QObject>

#include <functional>
#include <string>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& key);

    // True when an instance is running already; it has been asked to come forward.
    bool AskRunningInstance();

    // Makes this the running instance; `comeForward` runs whenever a later start asks.
    bool Listen(std::function<void()> comeForward);

    // The socket of the instance that keeps `dataFolder`: a path in the runtime folder.
    static QString KeyFor(const std::string& dataFolder);

private:
    QString key;
    QLocalServer server;
    std::function<void()> comeForward;
};
