/*
 * Chooses the program's mode from argv[1]. With no argument the window opens, but only when a
 * display or an explicit Qt platform is set. --help, -h and --version print and return before any
 * Qt object exists. Every other path first creates a QCoreApplication. list and receive first
 * prepare the data folder and point the fax log into it, while config receives the remaining
 * arguments.
 */
#include "FaxMain.h"

#include "ConfigCommand.h"
#include "DataFolder.h"
#include "ExitStatus.h"
#include "FaxApp.h"
#include "FaxLog.h"
#include "ListCommand.h"
#include "ReceiveCommand.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The usage text goes to standard output; puts adds the final newline.
void PrintUsage()
{
    std::puts("Usage: fax [COMMAND]\n"
              "Keeps the faxes downloaded from the voice/fax modem.\n"
              "\n"
              "Without a command the window \"Quenmar\" opens with the list of received faxes.\n"
              "\n"
              "Commands:\n"
              "  list                   print the fax log, one fax per line, separated by tabs: date and\n"
              "                         time (YYYY-MM-DD HH:MM:SS), fax number, status, pages, duration,\n"
              "                         \"unread\" or \"read\", and the fax file; on a terminal a header\n"
              "                         line comes first\n"
              "  receive                download the faxes stored in the modem into the data folder, one\n"
              "                         line per fax: date and time, fax number, hang-up code, pages,\n"
              "                         duration in seconds, and the fax file\n"
              "  receive --background   the same for a timer: prints nothing when no fax came, ends\n"
              "                         quietly with status 0 when the port is busy, another download\n"
              "                         runs or no modem answers, and announces new faxes on the desktop\n"
              "  config                 show the modem's configuration\n"
              "  config NAME=VALUE ...  change the modem's configuration\n"
              "  --help                 show this help and exit (also after a command)\n"
              "  --version              show the version and exit\n"
              "\n"
              "The fax log and the fax files are kept in the folder \"data\" beside the program, or,\n"
              "where that cannot be written, in $XDG_DATA_HOME/Halvane/Pelorin/data; the folder\n"
              "that holds the fax log stays the data folder.\n"
              "\n"
              "Exit status:\n"
              "  0    success\n"
              "  1    no modem found, another download running, the data folder or the fax log\n"
              "       cannot be used, or the modem refused a configuration value\n"
              "  2    usage error: an unknown command or option\n"
              "  3    the download failed or not every fax could be stored (the modem keeps them)\n"
              "  130  the download was interrupted (Ctrl+C or SIGTERM)");
}

// The word is reported on standard error, and the return value is the usage status 2.
int UnknownCommand(const char* command)
{
    std::fprintf(stderr, "fax: unknown command '%s'\nTry 'fax --help' for more information.\n", command);
    return kExitUsage;
}

// Qt ends the process when its platform cannot start; the window needs a display, unless
// a platform is chosen explicitly (offscreen).
bool HasDisplay()
{
    // Any one of the three counts when it is set and not empty, so an empty DISPLAY= is treated as
    // unset.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

int RunWindow(int argc, char** argv)
{
    // This is checked before CFaxApp is constructed, so a missing display gives a message and
    // status 1 instead of Qt ending the process.
    if (!HasDisplay()) {
        std::fputs("fax: the window needs a display, and none is set (DISPLAY, WAYLAND_DISPLAY).\n"
                   "Without one, 'fax list' prints the received faxes and 'fax receive' downloads new ones.\n",
                   stderr);
        return kExitFailure;
    }
    CFaxApp app(argc, argv);
    int exitStatus = 0;
    // InitInstance fills exitStatus when it declines: 0 when another instance was brought forward,
    // 1 when the data folder cannot be used.
    if (!app.InitInstance(exitStatus))
        return exitStatus;
    return app.exec();
}

// Sets up the data folder for a command-line mode and points `log` into it; false (after
// saying why) when it cannot.
bool PrepareDataFolderOrSay(DataFolder& folder, CFaxLog& log)
{
    // A non-empty failure text means the folder cannot be used; the log path is set only after
    // that check.
    folder = PrepareDataFolder();
    if (!folder.failure.empty()) {
        std::fprintf(stderr, "fax: %s\n", folder.failure.c_str());
        return false;
    }
    log.SetPath(folder.path + kFaxLogName);
    return true;
}

bool IsHelp(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

} // namespace

int FaxMain(int argc, char** argv)
{
    // argc below 2 means no command was given, only the program name.
    if (argc < 2)
        return RunWindow(argc, argv);
    const char* command = argv[1];
    const bool knownCommand = std::strcmp(command, "list") == 0 || std::strcmp(command, "receive") == 0
        || std::strcmp(command, "config") == 0;
    // Help is accepted alone or as the single argument after a known command. So "fax config
    // --help" prints usage, but "fax list --help x" (argc 4) falls through to the unknown-command
    // report.
    if (IsHelp(command) || (knownCommand && argc == 3 && IsHelp(argv[2]))) {
        PrintUsage();
        return kExitSuccess;
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("fax %s\n", PELORIN_VERSION);
        return kExitSuccess;
    }

    // This comes after the help and version checks, so those two never start Qt; config also reads
    // its arguments back through app.arguments().
    QCoreApplication app(argc, argv);
    DataFolder folder;
    CFaxLog log;
    // list takes no further argument; "fax list x" reaches the last line and reports 'x'.
    if (std::strcmp(command, "list") == 0 && argc == 2)
        return PrepareDataFolderOrSay(folder, log) ? RunListCommand(log, stdout) : kExitFailure;
    // The background mode needs exactly one extra argument, and it must be "--background".
    const bool background = argc == 3 && std::strcmp(argv[2], "--background") == 0;
    if (std::strcmp(command, "receive") == 0 && (argc == 2 || background))
        return PrepareDataFolderOrSay(folder, log) ? RunReceiveCommand(log, folder.path, background) : kExitFailure;
    // config accepts any number of NAME=VALUE words; mid(2) drops the program name and "config".
    if (std::strcmp(command, "config") == 0)
        return RunConfigCommand(app.arguments().mid(2));
    // For list or receive with an unexpected extra word, that word is named: "fax receive --bg"
    // reports '--bg'. Anything else names the command itself, e.g. "fax foo" reports 'foo'.
    return UnknownCommand(argc > 2 && (std::strcmp(command, "list") == 0 || std::strcmp(command, "receive") == 0)
                              ? argv[2]
                              : command);
}
