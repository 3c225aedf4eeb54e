#include "FaxCommands.h"

int OpenFax(CFaxLog& log, int n, ViewerMode mode)
{
    FaxRecord record {};
    if (!log.ReadRecord(n, &record))
        return 0;
    record.unread = 0;
    const int cleared = log.WriteRecord(n, record);
    const std::string_view path = RecordText(record.filePath);
    StartViewer(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())), mode);
    return cleared;
}
