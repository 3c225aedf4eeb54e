// The data folder: home of the fax log and the fax files. It is the folder "data" beside the
// program file when that exists or can be made and is writable (a program installed in a
// read-only place cannot keep it there), else $XDG_DATA_HOME/Halvane/Pelorin/data.
#pragma once

#include <string>

// The program-wide data folder, ending in '/'; empty until a folder was found usable.
extern std::string dataFolder;

// Chooses the data folder, making it when needed, and sets dataFolder and the log path of
// faxLog(). Returns "" on success, else a message naming each folder tried and its reason.
std::string PrepareDataFolder();

// The same with the two candidate folders given: the program's folder and the fallback.
std::string PrepareDataFolderIn(const std::string& programFolder, const std::string& fallback);
