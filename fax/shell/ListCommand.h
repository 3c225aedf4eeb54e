// "fax list": the fax log as text, one line per record: the five texts of the list's
// columns and "unread" or "read", separated by tabs.
#pragma once

#include <cstdio>

class CFaxLog;

// Returns the process exit status.
int RunListCommand(CFaxLog& log, std::FILE* out);
