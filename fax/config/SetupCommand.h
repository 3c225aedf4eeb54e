// The Setup command: the configuration dialog, and "fax config" without a window.
#pragma once

#include <QStringList>

class QWidget;

void RunSetupDialog(QWidget* parent);

// "fax config" and "fax config NAME=VALUE ...". Returns the process exit status.
int RunConfigCommand(const QStringList& arguments);
