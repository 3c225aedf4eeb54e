// "fax receive": the download without a window. Returns the process exit status.
#pragma once

#include <string>

class CFaxLog;

// Downloads into `log` and `dataFolder` (ending in '/'), one line per stored call on standard
// output and the messages on standard error. The status is 0 when every call the modem held is
// stored (or it held none), 1 when the data folder cannot take faxes or no modem answered, 3
// when the download failed or left a call unstored, and 130 when Ctrl+C (SIGINT) or SIGTERM
// stopped it.
int RunReceiveCommand(CFaxLog& log, const std::string& dataFolder);
