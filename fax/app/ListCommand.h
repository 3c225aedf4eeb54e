// "fax list": the fax log as text, one line per record: the five texts of the list's
// columns and "unread" or "read", separated by tabs.
#pragma once

#include <cstdio>

class CFaxLog;

// A log that cannot be read (a folder, a dangling link, unreadable, held too long by another
// program) is an error, told on `messages` (exit status 1), unlike an empty or missing log;
// bytes of a partial record at its end are warned about. Returns the process exit status.
int RunListCommand(CFaxLog& log, std::FILE* out, std::FILE* messages = stderr);
