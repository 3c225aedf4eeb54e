// `pagora /P FILE`: the print dialog alone, then the pages and copies chosen of the file printed.
#pragma once

#include <QString>

// Returns the program's exit status: 0 when printed or when the dialog was cancelled.
int PrintFileOnly(const QString& path);
