/*
 * Each Modem menu command builds its dialog on the stack and runs it modally. The setup dialog
 * opens only when Initialise found a modem, and the port command reports whether OK was chosen.
 */
#include "SetupCommand.h"

#include "AutoCheckDlg.h"
#include "ModemSettings.h"
#include "NewFaxesDlg.h"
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

void RunNewFaxesDialog(QWidget* parent)
{
    CNewFaxesDlg(parent).exec();
}

void RunAutoCheckDialog(QWidget* parent)
{
    CAutoCheckDlg(parent).exec();
}
