// Entry point of the fax program: the window, or a command-line mode.
#include "FaxApp.h"
#include "FaxLog.h"
#include "ListCommand.h"
#include "ReceiveCommand.h"
#include "SetupCommand.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage()
{
    std::puts("Usage: fax [COMMAND]\n"
              "Keeps the faxes downloaded from the voice/fax modem.\n"
              "\n"
              "Without a command the window \"Quenmar\" opens with the list of received faxes.\n"
              "\n"
              "Commands:\n"
              "  list                   print the fax log, one fax per line: date and time, fax number,\n"
              "                         status, pages, duration, and \"unread\" or \"read\", separated by tabs\n"
              "  receive                download the faxes stored in the modem into the data folder\n"
              "  config                 show the modem's configuration\n"
              "  config NAME=VALUE ...  change the modem's configuration\n"
              "  --help                 show this help and exit\n"
              "  --version              show the version and exit\n"
              "\n"
              "The fax log and the fax files are kept in the folder \"data\" beside the program.");
}

// Status 2 marks a usage error, apart from the status 1 that list returns when it cannot read a
// record.
int UnknownCommand(const char* command)
{
    std::fprintf(stderr, "fax: unknown command '%s'\nTry 'fax --help' for more information.\n", command);
    return 2;
}

int RunWindow(int argc, char** argv)
{
    CFaxApp app(argc, argv);
    const QStringList arguments = app.arguments();
    // Any argument still present at this point is reported as an unknown command, with status 2.
    if (arguments.size() > 1)
        return UnknownCommand(arguments.at(1).toLocal8Bit().constData());
    // A failed initialisation ends the program with status 0.
    if (!app.InitInstance())
        return 0;
    return app.exec();
}

} // namespace

int FaxMain(int argc, char** argv)
{
    // With no argument the command is the empty string, which leads to the window.
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        PrintUsage();
        return 0;
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("fax %s\n", PELORIN_VERSION);
        return 0;
    }
    // Other arguments starting with '-' go to the window's application object, which may handle
    // them.
    if (command[0] == '\0' || command[0] == '-')
        return RunWindow(argc, argv);

    // The command-line modes need only a core application, without any windows.
    QCoreApplication app(argc, argv);
    // list and receive take no further argument; "fax list x" falls through to the last line and
    // reports 'x'.
    if (std::strcmp(command, "list") == 0 && argc == 2) {
        // Only list sets the data folder here, because the log path must be set before the log is
        // read.
        PrepareDataFolder();
        return RunListCommand(faxLog(), stdout);
    }
    if (std::strcmp(command, "receive") == 0 && argc == 2)
        return RunReceiveCommand();
    if (std::strcmp(command, "config") == 0)
        return RunConfigCommand(app.arguments().mid(2));
    // Reports the extra argument after list or receive, and the command itself otherwise; "fax
    // foo" reports 'foo'.
    return UnknownCommand(argc > 2 && (std::strcmp(command, "list") == 0 || std::strcmp(command, "receive") == 0)
                              ? argv[2]
                              : command);
}
