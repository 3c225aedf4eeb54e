// The desktop notification of the faxes that a background download stored, through the
// freedesktop.org notification service on the session bus: "New fax from SENDER, N pages" or
// "N new faxes", the actions that failed in its body, and, where there is a display, "View",
// which opens the newest fax in the viewer and marks it read. Where there is no session bus or
// no notification service, nothing is shown and nothing is said.
#pragma once

#include "FaxRecord.h"

#include <QEventLoop>
#include <QObject>
#include <QStringList>

#include <vector>

class CFaxLog;

class NewFaxNotice : public QObject {
    Q_OBJECT

public:
    // How long AwaitAnswer() waits at most; the notification expires then as well.
    static constexpr int kAnswerWaitMs = 3 * 60 * 1000;

    // Shows the notification of `faxes` (the newest last) with `failures` in its body; false
    // when it could not be shown.
    bool Show(const std::vector<FaxRecord>& faxes, const QStringList& failures);
    // Returns once the user chose View (the newest fax is then opened and marked read in `log`),
    // the notification was closed, or kAnswerWaitMs passed.
    void AwaitAnswer(CFaxLog& log);

private slots:
    void OnActionInvoked(uint id, const QString& key);
    void OnClosed(uint id, uint reason);

private:
    uint id = 0;
    bool actions = false; // the service offers actions
    bool viewChosen = false;
    FaxRecord newest {};
    QEventLoop waiting;
};

// The summary: "New fax from SENDER, N pages" for one fax, else "N new faxes".
QString NoticeSummary(const std::vector<FaxRecord>& faxes);
