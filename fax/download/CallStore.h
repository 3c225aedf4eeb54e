// What the data folder holds when a download starts, so that every call ends up stored exactly
// once: the calls recorded in the log, among which a call fetched again is recognised (the
// modem keeps its calls after an interrupted download, and always while DeleteFax is off),
// and the fax files that an interrupted download left without a record.
#pragma once

#include "CallValues.h"
#include "FaxRecord.h"

#include <string>
#include <vector>

class CCallStore {
public:
    // Takes the log's whole records, removes the temporary files of an interrupted download
    // from `folder` (ending in '/') and notes the fax files there that no record names.
    void TakeStock(const std::string& folder, const std::vector<FaxRecord>& records);

    // True when a record not yet taken holds this complete call: a complete record with the
    // same station identification, duration and page count whose fax file has the content of
    // `partPath` (a call without pages has no file). That record is taken, so an identical
    // call later in the same download is stored as a call of its own.
    bool IsStored(const CallInfo& info, int pages, const std::string& partPath);

    // Removes the fax files without a record whose content is that of `partPath`: a download
    // that was interrupted before it recorded this same call wrote them.
    void RemoveEarlierCopies(const std::string& partPath);

private:
    std::vector<FaxRecord> records;
    std::vector<bool> taken;
    std::vector<std::string> unrecorded; // paths of fax files that no record names
};

// True when both files can be read and hold the same bytes.
bool SameContent(const std::string& first, const std::string& second);
