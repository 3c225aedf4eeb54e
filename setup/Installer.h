// The installation: copies the programs from the installer's folder into the target folder
// and creates the menu group "Ostavo" with the item "Quenmar" that starts the installed fax,
// and the viewer's desktop entry that opens fax pictures with the installed pagora.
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
// a copy failed (the installation stops there). A menu command that fails gets its own
// message and the installation goes on.
int Install(const QString& sourceFolder, const QString& targetFolder, ProgramGroups& groups,
            const ShowMessageFn& showMessage);
