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
    int ReadRecord(int n, FaxRecord* record);
    int WriteRecord(int n, const FaxRecord& record);
    int AppendRecord(const FaxRecord& record);
    void DeleteRecord(int n);

private:
    std::string path;
};

// The one program-wide log, and the data folder (ends in '/') that holds it and the fax files.
CFaxLog& faxLog();
extern std::string dataFolder;
