// Test support: where the menu files of the group "Ostavo" and the item "Quenmar" lie,
// reading and validating them, and listing a whole folder tree.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

struct MenuFolders {
    QString dataHome;
    QString configHome;

    QString DirectoryEntry() const { return dataHome + "/desktop-directories/halvane-ostavo.directory"; }
    QString MenuFile() const { return configHome + "/menus/applications-merged/halvane-ostavo.menu"; }
    QString ItemEntry() const { return dataHome + "/applications/halvane-quenmar.desktop"; }

    // The names in each folder the menu layer writes to, one string per folder.
    std::string Listing() const
    {
        std::string listing;
        for (const QString& folder : {dataHome + "/desktop-directories", configHome + "/menus/applications-merged",
                                      dataHome + "/applications", dataHome + "/icons/hicolor/64x64/apps"})
            listing += QDir(folder).entryList(QDir::Files).join(' ').toStdString() + ";";
        return listing;
    }
};

// The raw value of `key` in a desktop entry file, as written.
inline QString EntryValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith((key + '=').toUtf8()))
            return QString::fromUtf8(line.mid(key.size() + 1));
    return "<missing>";
}

// What desktop-file-validate says about a file: empty when it is valid and draws no warning.
inline std::string ValidatorComplaints(const QString& path)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start("desktop-file-validate", {"--no-hints", path});
    if (!validator.waitForFinished(10000))
        return "desktop-file-validate did not run";
    const std::string output = validator.readAll().toStdString();
    return validator.exitCode() == 0 ? output : "exit " + std::to_string(validator.exitCode()) + ": " + output;
}

// Every folder and file under `root`, one per line in name order: folders with a trailing
// slash, files with their size and a hash of their bytes.
inline std::string TreeListing(const std::string& root)
{
    namespace fs = std::filesystem;
    std::set<std::string> lines;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            lines.insert(name + "/");
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        lines.insert(name + " " + std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes)));
    }
    std::string listing;
    for (const std::string& line : lines)
        listing += line + "\n";
    return listing;
}
