#include "SetupCommand.h"

#include "ModemSettings.h"
#include "PortDlg.h"
#include "SetupDlg.h"

void RunSetupDialog(QWidget* parent)
{
    CSetupDlg setupDlg(TheModemSettings(), parent);
    if (setupDlg.Initialise())
        setupDlg.exec();
}

bool RunPortDialog(QWidget* parent)
{
    CPortDlg portDlg(parent);
    return portDlg.exec() == QDialog::Accepted;
}
