// Keeps one windowed instance per user: a later start finds the running one through a local
// socket, asks it to come forward, and ends.
#pragma once

#include <QLocalServer>
#include <QObject>

#include <functional>

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& key = UserKey());

    // True when an instance is running already; it has been asked to come forward.
    bool AskRunningInstance();

    // Makes this the running instance; `comeForward` runs whenever a later start asks.
    bool Listen(std::function<void()> comeForward);

    // The socket name of the current user's instance.
    static QString UserKey();

private:
    QString key;
    QLocalServer server;
    std::function<void()> comeForward;
};
