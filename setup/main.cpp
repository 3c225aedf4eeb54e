// The installer: copies fax, pagora and liblumetra.so from its own folder into ~/Pelorin
// and puts "Quenmar" into the application menu under "Ostavo". It has no window of its own.
#include "Installer.h"
#include "ProgramGroups.h"
#include "SetupMessage.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

int main(int argc, char** argv)
{
    const std::unique_ptr<QCoreApplication> app =
        HasDisplay() ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    ProgramGroups groups = ProgramGroups::ForCurrentUser();
    return Install(QCoreApplication::applicationDirPath(), DefaultTargetFolder(), groups, ShowSetupMessage);
}
