// The fax log kelfax.dat: one 324-byte FaxRecord per received call, each operation a whole
// open-work-close under an exclusive lock. The log is never opened through a symbolic link (a
// link fails with ELOOP and its target stays untouched), and whatever writes it leaves it
// readable by its owner alone (mode 0600).
#pragma once

#include "FaxRecord.h"

#include <string>
#include <vector>

// The whole log as one operation read it.
struct LogContents {
    std::vector<FaxRecord> records;
    long strayBytes = 0; // the bytes of a partial record at the end, which are not read
};

class CFaxLog {
public:
    static constexpr int kDefaultLockWaitMs = 2000;

    void SetPath(const std::string& path);
    const std::string& Path() const { return path; }
    // How long an operation waits for a log that another opener holds before it fails.
    void SetLockWait(int milliseconds) { lockWaitMs = milliseconds; }
    // The errno of the last operation's failure, 0 after a success; EWOULDBLOCK when the
    // log stayed held by another opener.
    int Error() const { return error; }

    // Reads every whole record under one lock, without creating the log: a missing log is
    // empty, a link, a folder or an unreadable or held log fails (false, Error()).
    bool ReadAll(LogContents& contents);

    // The number of whole records; a missing log holds none and is not created, a log that
    // cannot be written counts none.
    int GetCount();
    // 1 when the whole record n was read; 0 (record untouched) when it is not there. A
    // missing log is not created.
    int ReadRecord(int n, FaxRecord* record);
    int WriteRecord(int n, const FaxRecord& record);
    // Writes after the last whole record, so a torn record at the end is replaced; a record
    // that cannot be written whole (a full disk) leaves only the whole records.
    int AppendRecord(const FaxRecord& record);
    // Removes record n and then its fax file; the log is replaced whole, never truncated in
    // place. With `expected`, record n must still be that fax (SameFax), else nothing is
    // changed. Only a fax file inside the log's folder is removed, into the desktop's trash
    // when there is one. Returns 1 when the log was rewritten, 0 when it was left as it was
    // (Error() tells why: ESTALE when record n is another fax now).
    int DeleteRecord(int n, const FaxRecord* expected = nullptr);

private:
    int Fail(int errorNumber);

    std::string path;
    int lockWaitMs = kDefaultLockWaitMs;
    int error = 0;
};

// A text for Error(): the system's reason, that the log is a symbolic link, or that another
// program holds it.
std::string LogErrorText(int error);
