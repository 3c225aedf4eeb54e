// The Setup command: the configuration dialog.
#pragma once

class QWidget;

void RunSetupDialog(QWidget* parent);
