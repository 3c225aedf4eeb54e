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

// A value as a desktop entry holds it: backslash, newline, tab, return and a leading space
// escaped.
QString EscapedValue(QString value);
