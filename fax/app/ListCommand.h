// "fax list": the fax log as text, one line per record, separated by tabs: the time stamp
// (YYYY-MM-DD HH:MM:SS), the fax number, status, pages and duration as the list shows them,
// "unread" or "read", and the fax file. A header line comes first when the output is a terminal.
#pragma once

#include <cstdio>

class CFaxLog;

// A log that cannot be read (a folder, a dangling link, unreadable, held too long by another
// program) is an error, told on `messages` (exit status 1), unlike an empty or missing log;
// bytes of a partial record at its end are warned about. Returns the process exit status.
int RunListCommand(CFaxLog& log, std::FILE* out, std::FILE* messages = stderr);
