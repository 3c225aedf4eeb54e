// The data folder: home of the fax log and the fax files. It is the folder "data" beside the
// program file when that exists or can be made and is writable (a program installed in a
// read-only place cannot keep it there), else $XDG_DATA_HOME/Halvane/Pelorin/data. The folder
// that holds the fax log stays the data folder whatever has become of it since, so the faxes
// never move out of sight. A data folder is a real folder of the user's own: a symbolic link
// in its place is refused.
#pragma once

#include <string>

// The fax log's file name inside the data folder.
inline constexpr char kFaxLogName[] = "kelfax.dat";

// The folder chosen, or why none could be.
struct DataFolder {
    std::string path;    // ending in '/'; empty when no folder was usable
    std::string failure; // "" on success, else a message naming each folder tried and its reason
};

// Chooses the data folder, making it (private to the user) when needed.
DataFolder PrepareDataFolder();

// The same with the two candidate folders given: the program's folder and the fallback.
DataFolder PrepareDataFolderIn(const std::string& programFolder, const std::string& fallback);

// Readies the data folder `folder` for new files: it must be a real folder of the user's own
// in which files can be made, and is made private to the user (group and others lose their
// access, so it is 0700; a folder its owner made read-only stays so). Returns "" or the reason
// why files cannot be made there.
std::string MakeDataFolderWritable(const std::string& folder);
