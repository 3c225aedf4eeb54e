// "fax receive": the download without a window. Returns the process exit status.
#pragma once

int RunReceiveCommand();
