// What follows a download on the command line that stored faxes: the actions chosen for new
// faxes and, for a background download, the desktop notification.
#pragma once

#include "FaxRecord.h"

#include <vector>

class CFaxLog;

// Carries out the actions on `stored` (in log order) and waits for them; with `announce`, then
// shows the notification and waits for the user's answer to it (a few minutes at most).
void FollowUpNewFaxes(CFaxLog& log, const std::vector<FaxRecord>& stored, bool announce);
