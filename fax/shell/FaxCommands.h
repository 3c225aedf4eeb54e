// What the row commands do to the fax log, apart from the list.
#pragma once

#include "FaxLog.h"
#include "Viewer.h"

// Reads record n, clears its unread mark in the log and starts the viewer on its fax file.
// Returns 1 when the mark is cleared in the log; 0 when the record could not be read
// (nothing is started) or not written back (the viewer starts all the same).
int OpenFax(CFaxLog& log, int n, ViewerMode mode);
