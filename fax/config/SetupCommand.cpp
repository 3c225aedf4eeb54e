#include "SetupCommand.h"

void RunSetupDialog(QWidget*)
{
}

int RunConfigCommand(const QStringList&)
{
    return 1;
}
