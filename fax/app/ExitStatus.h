// The exit statuses of the command-line modes, as `fax --help` and the README list them.
#pragma once

enum ExitStatus {
    kExitSuccess = 0,
    kExitFailure = 1,     // no modem, a data folder or fax log that cannot be used, a value refused
    kExitUsage = 2,       // an unknown command or option
    kExitDownload = 3,    // the download failed or not every fax could be stored
    kExitInterrupted = 130, // stopped by Ctrl+C (SIGINT), as the shell reports a process it ended
};
