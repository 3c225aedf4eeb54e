// The fax log kelfax.dat: one 324-byte FaxRecord per received call, each operation a whole
// open-work-close under an exclusive lock.
#pragma once

#include "FaxRecord.h"

#include <string>

class CFaxLog {
public:
    void SetPath(const std::string& path);
    const std::string& Path() const { return path; }

    int GetCount();
    // 1 when the whole record n was read; 0 (record untouched) when it is not there.
    int ReadRecord(int n, FaxRecord* record);
    int WriteRecord(int n, const FaxRecord& record);
    // Writes after the last whole record, so a torn record at the end is replaced.
    int AppendRecord(const FaxRecord& record);
    // Removes record n and then its fax file; the log is replaced whole, never truncated in
    // place. Returns 1 when the log was rewritten, 0 when it was left as it was.
    int DeleteRecord(int n);

private:
    std::string path;
};

// The one program-wide log, and the data folder (ends in '/') that holds it and the fax files.
CFaxLog& faxLog();
extern std::string dataFolder;

// Sets dataFolder to the folder "data" beside the program file (created if absent) and the
// log path of faxLog() to kelfax.dat in it. Run once at start, in every mode.
void PrepareDataFolder();

// The same for a given program folder.
void PrepareDataFolderIn(const std::string& programFolder);
