// "fax receive" and "fax receive --background": the download without a window. Returns the
// process exit status.
#pragma once

#include <string>

class CFaxLog;

// Downloads into `log` and `dataFolder` (ending in '/'), one line per stored call on standard
// output and the messages on standard error, then carries out the actions chosen for new
// faxes. The status is 0 when every call the modem held is stored (or it held none), 1 when the
// data folder cannot take faxes, no modem answered or another download runs, 3 when the
// download failed or left a call unstored, and 130 when Ctrl+C (SIGINT) or SIGTERM stopped it.
// In the `background`, as a timer runs it, a busy port, another download and a missing modem
// end it with 0 and without a word, that the modem holds no faxes is not told, and the new
// faxes are announced on the desktop.
int RunReceiveCommand(CFaxLog& log, const std::string& dataFolder, bool background);
