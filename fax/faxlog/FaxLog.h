// The fax log kelfax.dat: one 324-byte FaxRecord per received call, each operation a whole
// open-work-close under an exclusive lock. The log is never opened through a symbolic link (a
// link fails with ELOOP and its target stays untouched), and whatever writes it leaves it
// readable by its owner alone (mode 0600).
#pragma once

#include "FaxRecord.h"
#include "Trash.h"

#include <string>
#include <vector>

// The whole log as one operation read it.
struct LogContents {
    std::vector<FaxRecord> records;
    long strayBytes = 0; // the bytes of a partial record at the end, which are not read
};

// A fax for DeleteFaxes and RestoreFaxes: its record number and record, where its fax file went
// in the trash (no name when it had no file of its own in the log's folder), and why the last
// of the two operations failed for it (an errno, 0 when it went through).
struct DeletedFax {
    int n = -1;
    FaxRecord record {};
    TrashedFile file;
    int error = 0;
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
    // Deletes several faxes in one rewrite of the log, so that no fax is ever lost: each fax
    // file goes to the trash first, and a fax whose file cannot go there stays whole (its
    // `error` says why). Each entry gives the record number and the fax that record must
    // still be. Returns 1 when the log is as it should be now; 0 when nothing changed: ESTALE
    // when a record is another fax now, else the log's failure (the files are back in place).
    int DeleteFaxes(std::vector<DeletedFax>& faxes);
    // Puts faxes that DeleteFaxes took out back: every file from the trash and every record at
    // its old place, or nothing at all. Returns 0 (and Error()) when a file cannot go back (its
    // `error` is ENOENT when it is no longer in the trash, EEXIST when its place is taken) or
    // the log cannot be rewritten.
    int RestoreFaxes(std::vector<DeletedFax>& faxes);

private:
    int Fail(int errorNumber);

    std::string path;
    int lockWaitMs = kDefaultLockWaitMs;
    int error = 0;
};

// A text for Error(): the system's reason, that the log is a symbolic link, or that another
// program holds it.
std::string LogErrorText(int error);
