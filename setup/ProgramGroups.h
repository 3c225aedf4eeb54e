// The program groups of the desktop's application menu, driven by the command strings
// "[CreateGroup(name)]", "[ShowGroup(name, n)]", "[AddItem(command line, title)]",
// "[DeleteItem(title)]" and "[DeleteGroup(name)]".
//
// A group is a menu directory entry (its name) in $XDG_DATA_HOME/desktop-directories and a
// menu file in $XDG_CONFIG_HOME/menus/applications-merged that places a submenu with that
// name in the application menu and takes in every desktop entry of the group's own category.
// An item is the desktop entry of the program it starts (see DesktopEntry.h) in
// $XDG_DATA_HOME/applications, with the group's category added; its command line is the path
// of that program, and its title names the entry's template ("Quenmar": halvane-quenmar).
// File names follow from the group name and the item title, so carrying out the same
// commands again rewrites the same files. Deleting removes an item's or a group's files, and
// the folders they leave empty; it succeeds also when there is nothing left to delete.
#pragma once

#include "FileChanges.h"

#include <QString>
#include <QStringList>

class ProgramGroups {
public:
    // Groups of the user whose data and configuration folders are given.
    ProgramGroups(QString dataHome, QString configHome);
    // Groups of the current user: $XDG_DATA_HOME and $XDG_CONFIG_HOME or their defaults.
    static ProgramGroups ForCurrentUser();

    // Carries out one command; false when it is malformed or its files cannot be written.
    // AddItem adds to the group last created or shown.
    bool Execute(const QString& command);

    // The data folder the entries are written into.
    const QString& DataHome() const { return dataHome; }
    // The files the commands wrote and removed.
    const FileChanges& Changes() const { return files; }

private:
    bool CreateGroup(const QString& name);
    bool ShowGroup(const QString& name);
    bool AddItem(const QString& programPath, const QString& title);
    bool DeleteGroup(const QString& name);

    QString DirectoryEntryPath(const QString& group) const;
    QString MenuFilePath(const QString& group) const;

    QString dataHome;
    QString configHome;
    QString currentGroup;
    FileChanges files;
};

// Splits the arguments of a command ("a, b" or "\"a, with comma\", b") at commas outside
// double quotes; a doubled quote inside quotes stands for one.
QStringList SplitCommandArguments(const QString& arguments);
// Quotes an argument for a command string when it holds a comma, a bracket, a parenthesis
// or a quote, so that SplitCommandArguments gives it back unchanged.
QString QuoteCommandArgument(const QString& argument);
