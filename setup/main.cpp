// The installer: copies fax, pagora and liblumetra.so from its own folder into ~/Pelorin
// and puts "Quenmar" into the application menu under "Ostavo"; "setup --uninstall" takes
// them away again. It has no window of its own.
#include "Installer.h"
#include "ProgramGroups.h"
#include "SetupMessage.h"
#include "SetupStrings.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    const bool uninstall = argc == 2 && std::strcmp(argv[1], "--uninstall") == 0;
    if (argc > 1 && !uninstall) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const std::unique_ptr<QCoreApplication> app =
        HasDisplay() ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    ProgramGroups groups = ProgramGroups::ForCurrentUser();
    if (uninstall)
        return Uninstall(DefaultTargetFolder(), groups, ShowSetupMessage);
    return Install(QCoreApplication::applicationDirPath(), DefaultTargetFolder(), groups, ShowSetupMessage);
}
