// The programs' desktop entries as setup writes them into the user's data folder: each is the
// entry that the program's own build installs (its template), with the installed program's
// path and its icon's path filled in, so that both give the menu the same name, categories,
// comment and window class. The icon is the program's 64-pixel icon.
#pragma once

#include <QString>

class FileChanges;

// Where the entry and the icon of the desktop file id `id` (for example "halvane-pagora") lie
// in the data folder `dataHome`.
QString EntryPath(const QString& dataHome, const QString& id);
QString IconPath(const QString& dataHome, const QString& id);

// Writes the icon and the entry `id` for the program at `programPath`, with `extraCategory`
// added to the entry's categories when one is given. False when `id` has no template or a file
// cannot be written.
bool WriteEntry(FileChanges& files, const QString& dataHome, const QString& id, const QString& programPath,
                const QString& extraCategory = {});
// Removes the entry `id` and its icon; false when one of them stays.
bool RemoveEntry(FileChanges& files, const QString& dataHome, const QString& id);

// The viewer's MIME type package (the DCX type, which the shared MIME database lacks) in the
// user's MIME database under `dataHome`, which update-mime-database then rebuilds. Removing it
// takes the database away when no other package is left in it. False when the package cannot
// be written or removed; a missing update-mime-database only leaves the database as it was.
bool WriteMimePackage(FileChanges& files, const QString& dataHome);
bool RemoveMimePackage(FileChanges& files, const QString& dataHome);

// A value as a desktop entry holds it: backslash, newline, tab, return and a leading space
// escaped.
QString EscapedValue(QString value);
