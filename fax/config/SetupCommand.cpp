#include "SetupCommand.h"

#include "ModemSettings.h"
#include "SetupDlg.h"

void RunSetupDialog(QWidget* parent)
{
    CSetupDlg setupDlg(TheModemSettings(), parent);
    if (setupDlg.Initialise())
        setupDlg.exec();
}
