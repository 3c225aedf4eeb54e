// The commands of the Modem menu: the configuration dialog, the port chooser, the actions on
// new faxes and the background check.
#pragma once

class QWidget;

void RunSetupDialog(QWidget* parent);

// True when the user chose a port (stored as COM1).
bool RunPortDialog(QWidget* parent);

void RunNewFaxesDialog(QWidget* parent);
void RunAutoCheckDialog(QWidget* parent);
