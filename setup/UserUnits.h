// The background check's systemd user units as setup installs them: the package's units, for
// the installed fax, in the user's own unit folder $XDG_DATA_HOME/systemd/user, switched off.
// "systemctl --user enable --now pelorin-receive.timer" switches the check on; the window's
// Modem menu writes units of its own in $XDG_CONFIG_HOME/systemd/user, which take precedence.
#pragma once

#include <QString>

class FileChanges;

// False when a unit cannot be written, or systemd could not run a program of that path
// (quotes, backslashes, control characters).
bool WriteUserUnits(FileChanges& files, const QString& dataHome, const QString& programPath);
// Removes both units; false when one of them stays.
bool RemoveUserUnits(FileChanges& files, const QString& dataHome);
