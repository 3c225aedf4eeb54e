// "fax receive": the download without a window. Returns the process exit status.
#pragma once

#include <string>

class CFaxLog;

// Downloads into `log` and `dataFolder` (ending in '/'), one line per stored call on standard
// output and the messages on standard error.
int RunReceiveCommand(CFaxLog& log, const std::string& dataFolder);
