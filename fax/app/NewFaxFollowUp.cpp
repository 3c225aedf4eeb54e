/*
 * Runs the chosen actions on newly stored faxes and blocks until they finish, then optionally
 * shows the notification.
 */
#include "NewFaxFollowUp.h"

#include "FaxActions.h"
#include "NewFaxNotice.h"
#include "NewFaxSettings.h"

#include <QEventLoop>

void FollowUpNewFaxes(CFaxLog& log, const std::vector<FaxRecord>& stored, bool announce)
{
    if (stored.empty())
        return;
    NewFaxActions actions;
    QEventLoop finished;
    QObject::connect(&actions, &NewFaxActions::Finished, &finished, &QEventLoop::quit);
    actions.Run(stored, LoadNewFaxSettings());
    // When Run finished at once, Finished was already emitted, so exec would never return.
    if (actions.Running())
        finished.exec();
    if (!announce)
        return;
    NewFaxNotice notice;
    if (notice.Show(stored, actions.TakeFailures()))
        notice.AwaitAnswer(log);
}
