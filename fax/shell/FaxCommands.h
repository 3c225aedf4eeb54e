// What the row commands do to the fax log, apart from the list.
#pragma once

#include "FaxLog.h"
#include "Viewer.h"

enum class OpenResult {
    Opened,    // the viewer started; the unread mark is cleared in the log
    OtherFax,  // record n is no longer the fax `expected`; nothing was done
    NotOpened, // no pages, no fax file or no viewer: the user was told, the mark kept
};

// Reads record n and, when it still is the fax `expected`, starts the viewer on its fax file
// and then clears its unread mark in the log (Opened only when the log took it).
OpenResult OpenFax(CFaxLog& log, int n, const FaxRecord& expected, ViewerMode mode);

// Sets the unread mark of record n to `unread` when the record still is the fax `expected`;
// false when it is another fax now or the log did not take it.
bool MarkFax(CFaxLog& log, int n, const FaxRecord& expected, int unread);

// The name a copy of the fax is offered under: "Fax YYYY-MM-DD HH-MM station.tif".
QString CopyName(const FaxRecord& record);

// Copies the fax file of `record` to `target`, replacing a file there; false with the reason
// told to the user.
bool SaveFaxCopy(const FaxRecord& record, const QString& target);
