// The Setup and Port commands: the configuration dialog and the port chooser.
#pragma once

class QWidget;

void RunSetupDialog(QWidget* parent);

// True when the user chose a port (stored as COM1).
bool RunPortDialog(QWidget* parent);
