/*
 * Keeps the fax log as a flat file of fixed-size FaxRecord entries. Every public CFaxLog call
 * opens and exclusively locks the file through LockedFile, works on it with positional reads and
 * writes, and closes it, which also drops the lock. The lock is taken without waiting, so a call
 * made while another opener holds it fails and returns 0. DeleteRecord reads the whole log, cuts
 * one record out in memory, writes the result to a temporary file that is renamed over the log,
 * and only then removes the record's fax file. PrepareDataFolderIn must run before the log is
 * used, since it sets the path that faxLog() works on.
 */
#include "FaxLog.h"

#include "MessageBox.h"
#include "StringTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Empty until PrepareDataFolderIn sets it.
std::string dataFolder;

namespace {

// Counts come from the file size divided by this, so a partial record at the end is never counted.
constexpr off_t kRecordSize = sizeof(FaxRecord);

// An open log file that holds the exclusive lock; closing releases both.
class LockedFile {
public:
    LockedFile(const std::string& path, int flags) { fd = OpenLocked(path, flags); }
    ~LockedFile()
    {
        if (fd >= 0)
            close(fd);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    int Fd() const { return fd; }

private:
    // Opens (creating) and locks the file at `path`. A deletion replaces the log by renaming,
    // so after locking the lock must still belong to the file that the path names now;
    // otherwise this opener got the old, replaced file and tries again.
    static int OpenLocked(const std::string& path, int flags)
    {
        // Each try that finds the path renamed to another file starts over; after three such tries
        // the open fails with -1.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = open(path.c_str(), flags | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                return -1;
            // LOCK_NB makes a busy lock fail at once instead of waiting, and the caller then
            // returns 0.
            if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
                close(fd);
                return -1;
            }
            struct stat opened {};
            struct stat named {};
            // The same device and inode mean the locked descriptor is the file the path names now,
            // not one already replaced by a rename.
            if (fstat(fd, &opened) == 0 && stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
                && opened.st_ino == named.st_ino)
                return fd;
            close(fd);
        }
        return -1;
    }

    int fd = -1;
};

// pread may return fewer bytes than asked, so this loops until all have arrived, retrying on
// EINTR.
bool ReadAll(int fd, void* buffer, size_t length, off_t offset)
{
    auto* bytes = static_cast<char*>(buffer);
    while (length > 0) {
        const ssize_t got = pread(fd, bytes, length, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file before `length` bytes have been read is a failure; setting EIO gives callers
        // that report errno a value.
        if (got == 0)
            errno = EIO;
        if (got <= 0)
            return false;
        bytes += got;
        length -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t length, off_t offset)
{
    const auto* bytes = static_cast<const char*>(buffer);
    while (length > 0) {
        const ssize_t put = pwrite(fd, bytes, length, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = EIO;
        if (put <= 0)
            return false;
        bytes += put;
        length -= static_cast<size_t>(put);
        offset += put;
    }
    return true;
}

// Integer division drops a torn tail: a 700-byte file gives 2 records (648 bytes), and the last 52
// bytes are ignored. If fstat fails, the result is 0.
off_t RecordCount(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_size / kRecordSize : 0;
}

// The message is cut to 511 characters by snprintf.
void ReportDeleteFailure(int error)
{
    char text[512];
    std::snprintf(text, sizeof text, LoadResString(IDS_LOG_NOT_REWRITTEN), std::strerror(error));
    ShowMessage(text);
}

// Writes `bytes` to a new file beside the log and renames it over the log, so the log is at
// every moment either the old or the new content. Returns 0 or the errno of the failure;
// on failure no temporary file remains.
int ReplaceFile(const std::string& path, const std::vector<char>& bytes, mode_t mode)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // The temporary file lies in the log's folder, so the rename stays within one file system;
    // mkostemps replaces the six Xs and keeps the 4-character ".tmp" suffix.
    std::string temporary = (folder.empty() ? std::string(".") : folder) + "/kelXXXXXX.tmp";
    const int fd = mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // The log's mode is kept, and the data is synced before the rename, so the new name never
    // points at unwritten content.
    if (fchmod(fd, mode) != 0 || !WriteAll(fd, bytes.data(), bytes.size(), 0) || fsync(fd) != 0)
        error = errno;
    // A close error is kept only when no earlier step failed, so the first errno is reported.
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    // Syncing the folder makes the rename itself durable; a failure here is ignored because the
    // log is already replaced.
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return 0;
}

// Deletes the fax file of a removed record, if it can be opened.
void DeleteFaxFile(const FaxRecord& record)
{
    const std::string faxPath(RecordText(record.filePath));
    if (faxPath.empty())
        return;
    // A fax file that cannot be opened is left in place.
    const int fd = open(faxPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    close(fd);
    unlink(faxPath.c_str());
}

} // namespace

void CFaxLog::SetPath(const std::string& newPath)
{
    path = newPath;
}

int CFaxLog::GetCount()
{
    // O_CREAT is always added, so asking for the count of an absent log creates it empty and
    // returns 0.
    LockedFile file(path, O_WRONLY);
    return file.IsOpen() ? static_cast<int>(RecordCount(file.Fd())) : 0;
}

int CFaxLog::ReadRecord(int n, FaxRecord* record)
{
    LockedFile file(path, O_RDONLY);
    // n is checked against the count while the lock is held, so a concurrent append or delete
    // cannot change it in between.
    if (!file.IsOpen() || n < 0 || n >= RecordCount(file.Fd()))
        return 0;
    // Reading into a local copy leaves `*record` unchanged when the read fails.
    FaxRecord read {};
    // Record n starts at n * 324 bytes; for example, record 3 starts at byte 972.
    if (!ReadAll(file.Fd(), &read, sizeof read, n * kRecordSize))
        return 0;
    *record = read;
    return 1;
}

int CFaxLog::WriteRecord(int n, const FaxRecord& record)
{
    LockedFile file(path, O_WRONLY);
    if (!file.IsOpen() || n < 0)
        return 0;
    return WriteAll(file.Fd(), &record, sizeof record, n * kRecordSize) ? 1 : 0;
}

int CFaxLog::AppendRecord(const FaxRecord& record)
{
    LockedFile file(path, O_WRONLY);
    if (!file.IsOpen())
        return 0;
    // Appending at count * 324 bytes overwrites a torn tail: with a 700-byte log, the new record
    // goes to byte 648.
    return WriteAll(file.Fd(), &record, sizeof record, RecordCount(file.Fd()) * kRecordSize) ? 1 : 0;
}

int CFaxLog::DeleteRecord(int n)
{
    LockedFile file(path, O_RDWR);
    if (!file.IsOpen())
        return 0;
    struct stat status {};
    if (fstat(file.Fd(), &status) != 0)
        return 0;
    const off_t count = status.st_size / kRecordSize;
    // Only whole records are read, so the rewritten log also loses any torn tail.
    std::vector<char> log(static_cast<size_t>(count * kRecordSize));
    if (!ReadAll(file.Fd(), log.data(), log.size(), 0)) {
        ReportDeleteFailure(errno);
        return 0;
    }
    FaxRecord removed {};
    // An n outside the log still rewrites it and returns 1, but no fax file is deleted.
    const bool found = n >= 0 && n < count;
    if (found) {
        const auto begin = log.begin() + n * kRecordSize;
        std::memcpy(&removed, &*begin, sizeof removed);
        log.erase(begin, begin + kRecordSize);
    }
    // The mask keeps the permission bits of st_mode and drops the file-type bits.
    if (const int error = ReplaceFile(path, log, status.st_mode & 07777); error != 0) {
        ReportDeleteFailure(error);
        return 0;
    }
    // The fax file goes only after the log no longer names it, so a failed rewrite never leaves a
    // record without its file.
    if (found)
        DeleteFaxFile(removed);
    return 1;
}

CFaxLog& faxLog()
{
    // Constructed on first call and shared by every caller.
    static CFaxLog log;
    return log;
}

void PrepareDataFolderIn(const std::string& programFolder)
{
    std::string folder = programFolder;
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    folder += "data";
    // The result is ignored; an existing folder is simply reused.
    mkdir(folder.c_str(), 0777);
    dataFolder = folder + '/';
    faxLog().SetPath(dataFolder + "kelfax.dat");
}

void PrepareDataFolder()
{
    std::error_code error;
    // If reading the link fails, the path is empty, and PrepareDataFolderIn then turns it into
    // "/data".
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    PrepareDataFolderIn(program.parent_path().string());
}
