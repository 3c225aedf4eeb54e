// The data folder: home of the fax log and the fax files. It is the folder "data" beside the
// program file when that exists or can be made and is writable (a program installed in a
// read-only place cannot keep it there), else $XDG_DATA_HOME/Halvane/Pelorin/data.
#pragma once

#include <string>

// The folder chosen, or why none could be.
struct DataFolder {
    std::string path;    // ending in '/'; empty when no folder was usable
    std::string failure; // "" on success, else a message naming each folder tried and its reason
};

// Chooses the data folder, making it when needed.
DataFolder PrepareDataFolder();

// The same with the two candidate folders given: the program's folder and the fallback.
DataFolder PrepareDataFolderIn(const std::string& programFolder, const std::string& fallback);
