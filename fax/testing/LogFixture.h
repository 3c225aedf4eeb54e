// Records for test logs (every record distinct in every field, its fax file in the folder) and
// a deletion as the window makes it.
#pragma once

#include "FaxLog.h"
#include "TempFolder.h"

#include <cstring>

inline FaxRecord MakeRecord(int index, const std::string& faxPath, int unread = 1)
{
    FaxRecord record;
    std::memset(&record, 0, sizeof record);
    record.year = 1999;
    record.month = 1 + index;
    record.day = 5 + index;
    record.hour = 7 + index;
    record.minute = 4 + index;
    record.second = 9;
    record.hangupStatus = static_cast<uint16_t>(index * 50);
    record.pages = 1 + index;
    record.duration = 187 + index;
    record.unread = unread;
    SetRecordText(record.faxNumber, "+49 30 " + std::to_string(1000 + index));
    SetRecordText(record.filePath, faxPath);
    return record;
}

inline std::string RecordBytes(const FaxRecord& record)
{
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// Writes a log of `count` records (unread as given) and a fax file for each; returns the log bytes.
inline std::string WriteLog(const TempFolder& folder, int count, const std::vector<int>& unread = {})
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        const std::string fax = folder.File("fax " + std::to_string(i) + ".tif");
        WriteBytes(fax, "II*");
        bytes += RecordBytes(MakeRecord(i, fax, i < static_cast<int>(unread.size()) ? unread[i] : 1));
    }
    WriteBytes(folder.File("kelfax.dat"), bytes);
    return bytes;
}

// Deletes record n as the window does, naming the fax the record holds now.
inline int DeleteOne(CFaxLog& log, int n)
{
    std::vector<DeletedFax> faxes(1);
    faxes[0].n = n;
    log.ReadRecord(n, &faxes[0].record);
    return log.DeleteFaxes(faxes);
}
