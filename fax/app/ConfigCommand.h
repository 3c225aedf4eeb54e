// "fax config": the modem's configuration without a window.
#pragma once

#include <QStringList>

// "fax config" and "fax config NAME=VALUE ...". Returns the process exit status.
int RunConfigCommand(const QStringList& arguments);
