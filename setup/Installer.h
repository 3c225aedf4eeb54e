// The installation: copies the programs from the installer's folder into the target folder
// and creates the menu group "Ostavo" with the item "Quenmar" that starts the installed fax,
// the viewer's desktop entry that opens fax pictures with the installed pagora, and the
// background check's systemd user units for the installed fax (switched off); and the
// uninstallation, which removes exactly these files again.
#pragma once

#include <QString>

#include <functional>

class ProgramGroups;

enum class MessageKind { Failure, Success };
// Shows one message and returns once the user has acknowledged it.
using ShowMessageFn = std::function<void(MessageKind, const QString&)>;

// The target folder: "Pelorin" in the user's home folder.
QString DefaultTargetFolder();

// Runs the installation and returns the exit status: 0 when every file was copied, 1 when
// a copy failed. The programs are copied to temporary names first and renamed over the old
// ones only when every copy is whole, so a failed copy leaves the earlier installation as it
// was. A menu command that fails gets its own message and the installation goes on. The
// closing message lists every file written.
int Install(const QString& sourceFolder, const QString& targetFolder, ProgramGroups& groups,
            const ShowMessageFn& showMessage);

// Removes the programs from the target folder (and the folder, when nothing else is left in
// it), the menu item with its icon, the group, the viewer's entry with its icon, and the
// units; files that are not there are passed over. Returns 0 when none of them is left, else 1; a file
// that cannot be removed gets its own message. The closing message lists every file removed.
int Uninstall(const QString& targetFolder, ProgramGroups& groups, const ShowMessageFn& showMessage);
