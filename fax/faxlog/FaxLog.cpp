#include "FaxLog.h"

#include "DataFiles.h"
#include "PositionedIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>


#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t kRecordSize = sizeof(FaxRecord);

constexpr int kLockPollMs = 20;

// An open log file that holds the exclusive lock; closing releases both.
class LockedFile {
public:
    // Opens the file at `path` (creating it with O_CREAT in `flags`) and locks it, waiting up
    // to `waitMs` for another opener to let go.
    LockedFile(const std::string& path, int flags, int waitMs) { fd = OpenLocked(path, flags, waitMs); }
    ~LockedFile()
    {
        if (fd >= 0)
            close(fd);
    }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    bool IsOpen() const { return fd >= 0; }
    int Fd() const { return fd; }
    // The errno of a failed opening.
    int Error() const { return error; }

private:
    // A deletion replaces the log by renaming, so after locking the lock must still belong to
    // the file that the path names now; otherwise this opener got the old, replaced file and
    // tries again.
    int OpenLocked(const std::string& path, int flags, int waitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (true) {
            const int opened = OpenDataFile(path, flags);
            if (opened < 0) {
                error = errno;
                return -1;
            }
            if (flock(opened, LOCK_EX | LOCK_NB) == 0 && IsNamedBy(opened, path))
                return opened;
            close(opened);
            if (std::chrono::steady_clock::now() >= deadline) {
                error = EWOULDBLOCK;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
        }
    }

    static bool IsNamedBy(int fd, const std::string& path)
    {
        struct stat opened {};
        struct stat named {};
        return fstat(fd, &opened) == 0 && lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino;
    }

    int fd = -1;
    int error = 0;
};

off_t RecordCount(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 ? status.st_size / kRecordSize : 0;
}

// Writes `bytes` to a new file beside the log and renames it over the log, so the log is at
// every moment either the old or the new content. The new log is private (0600) like every
// file of the data folder. Returns 0 or the errno of the failure; on failure no temporary file
// remains.
int ReplaceFile(const std::string& path, const std::vector<char>& bytes)
{
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::string temporary = (folder.empty() ? std::string(".") : folder) + "/kelXXXXXX.tmp";
    const int fd = mkostemps(temporary.data(), 4, O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    if (fchmod(fd, 0600) != 0 || !WriteFully(fd, bytes.data(), bytes.size(), 0) || fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return error;
    }
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        fsync(folderFd);
        close(folderFd);
    }
    return 0;
}

// True when `file` lies inside `folder`, after following every link of both.
bool IsInside(const std::string& file, const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path realFolder = std::filesystem::canonical(folder, error);
    if (error)
        return false;
    const std::filesystem::path realFile = std::filesystem::weakly_canonical(file, error);
    if (error)
        return false;
    const auto [end, rest] = std::mismatch(realFolder.begin(), realFolder.end(), realFile.begin(), realFile.end());
    return end == realFolder.end() && rest != realFile.end();
}

// Moves the fax file of a removed record to the trash. A record without a file of its own in the
// log's folder (none named, already gone, or elsewhere) has nothing to move: `trashed` stays empty.
int TrashFaxFile(const FaxRecord& record, const std::string& folder, TrashedFile& trashed)
{
    trashed = TrashedFile {};
    const std::string faxPath(RecordText(record.filePath));
    struct stat status {};
    if (faxPath.empty() || lstat(faxPath.c_str(), &status) != 0 || !IsInside(faxPath, folder))
        return 0;
    return MoveToTrash(faxPath, trashed);
}

bool ReadRecords(int fd, std::vector<FaxRecord>& records)
{
    struct stat status {};
    if (fstat(fd, &status) != 0)
        return false;
    records.resize(static_cast<size_t>(status.st_size / kRecordSize));
    return ReadFully(fd, records.data(), records.size() * sizeof(FaxRecord), 0);
}

std::vector<char> RecordBytes(const std::vector<FaxRecord>& records)
{
    const auto* bytes = reinterpret_cast<const char*>(records.data());
    return std::vector<char>(bytes, bytes + records.size() * sizeof(FaxRecord));
}

} // namespace

void CFaxLog::SetPath(const std::string& newPath)
{
    path = newPath;
}

int CFaxLog::Fail(int errorNumber)
{
    error = errorNumber;
    return 0;
}

int CFaxLog::GetCount()
{
    // Opened for writing, as the operations that change the log open it: a log that cannot
    // be written counts nothing.
    LockedFile file(path, O_WRONLY, lockWaitMs);
    if (!file.IsOpen() && file.Error() == ENOENT) {
        error = 0; // a log that is not there yet holds no faxes
        return 0;
    }
    if (!file.IsOpen())
        return Fail(file.Error());
    error = 0;
    return static_cast<int>(RecordCount(file.Fd()));
}

bool CFaxLog::ReadAll(LogContents& contents)
{
    LockedFile file(path, O_RDONLY, lockWaitMs);
    struct stat status {};
    if (!file.IsOpen()) {
        // A log that is not there yet holds no faxes.
        if (file.Error() != ENOENT)
            return Fail(file.Error());
        contents = LogContents();
        error = 0;
        return true;
    }
    if (fstat(file.Fd(), &status) != 0)
        return Fail(errno);
    if (!S_ISREG(status.st_mode))
        return Fail(S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    const off_t count = status.st_size / kRecordSize;
    std::vector<FaxRecord> records(static_cast<size_t>(count));
    if (!ReadFully(file.Fd(), records.data(), records.size() * sizeof(FaxRecord), 0))
        return Fail(errno);
    contents.records = std::move(records);
    contents.strayBytes = static_cast<long>(status.st_size % kRecordSize);
    error = 0;
    return true;
}

int CFaxLog::ReadRecord(int n, FaxRecord* record)
{
    LockedFile file(path, O_RDONLY, lockWaitMs);
    if (!file.IsOpen())
        return Fail(file.Error());
    if (n < 0 || n >= RecordCount(file.Fd()))
        return Fail(EINVAL);
    FaxRecord read {};
    if (!ReadFully(file.Fd(), &read, sizeof read, n * kRecordSize))
        return Fail(errno);
    *record = read;
    error = 0;
    return 1;
}

int CFaxLog::WriteRecord(int n, const FaxRecord& record)
{
    LockedFile file(path, O_WRONLY | O_CREAT, lockWaitMs);
    if (!file.IsOpen())
        return Fail(file.Error());
    if (n < 0)
        return Fail(EINVAL);
    if (!WriteFully(file.Fd(), &record, sizeof record, n * kRecordSize))
        return Fail(errno);
    error = 0;
    return 1;
}

int CFaxLog::AppendRecord(const FaxRecord& record)
{
    LockedFile file(path, O_WRONLY | O_CREAT, lockWaitMs);
    if (!file.IsOpen())
        return Fail(file.Error());
    const off_t end = RecordCount(file.Fd()) * kRecordSize;
    if (!WriteFully(file.Fd(), &record, sizeof record, end)) {
        const int failure = errno;
        // No torn record of this append stays behind; the failure reported is the write's.
        [[maybe_unused]] const int cut = ftruncate(file.Fd(), end);
        return Fail(failure);
    }
    error = 0;
    return 1;
}

int CFaxLog::DeleteFaxes(std::vector<DeletedFax>& faxes)
{
    LockedFile file(path, O_RDWR | O_CREAT, lockWaitMs);
    if (!file.IsOpen())
        return Fail(file.Error());
    std::vector<FaxRecord> records;
    if (!ReadRecords(file.Fd(), records))
        return Fail(errno);
    for (const DeletedFax& fax : faxes) {
        if (fax.n < 0 || fax.n >= static_cast<int>(records.size()) || !SameFax(records[fax.n], fax.record))
            return Fail(ESTALE);
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    std::vector<bool> removed(records.size(), false);
    for (DeletedFax& fax : faxes) {
        fax.record = records[fax.n];
        fax.error = TrashFaxFile(fax.record, folder, fax.file);
        removed[fax.n] = fax.error == 0;
    }
    std::vector<FaxRecord> kept;
    for (size_t i = 0; i < records.size(); ++i) {
        if (!removed[i])
            kept.push_back(records[i]);
    }
    if (kept.size() < records.size()) {
        if (const int failure = ReplaceFile(path, RecordBytes(kept)); failure != 0) {
            for (const DeletedFax& fax : faxes) {
                if (fax.error == 0 && !fax.file.name.empty())
                    RestoreFromTrash(fax.file);
            }
            return Fail(failure);
        }
    }
    error = 0;
    return 1;
}

int CFaxLog::RestoreFaxes(std::vector<DeletedFax>& faxes)
{
    LockedFile file(path, O_RDWR | O_CREAT, lockWaitMs);
    if (!file.IsOpen())
        return Fail(file.Error());
    std::vector<FaxRecord> records;
    if (!ReadRecords(file.Fd(), records))
        return Fail(errno);
    bool restorable = true;
    for (DeletedFax& fax : faxes) {
        fax.error = fax.file.name.empty() ? 0 : CheckRestorable(fax.file);
        restorable = restorable && fax.error == 0;
    }
    if (!restorable)
        return Fail(ENOENT);
    std::vector<DeletedFax*> byPlace;
    for (DeletedFax& fax : faxes)
        byPlace.push_back(&fax);
    std::sort(byPlace.begin(), byPlace.end(), [](const DeletedFax* a, const DeletedFax* b) { return a->n < b->n; });
    // Put back from the first place on, each record lands where it was among the others.
    for (const DeletedFax* fax : byPlace) {
        const size_t place = std::min(static_cast<size_t>(std::max(fax->n, 0)), records.size());
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(place), fax->record);
    }
    std::vector<DeletedFax*> moved;
    int failure = 0;
    for (DeletedFax* fax : byPlace) {
        if (fax->file.name.empty())
            continue;
        fax->error = RestoreFromTrash(fax->file);
        if (fax->error != 0) {
            failure = fax->error;
            break;
        }
        moved.push_back(fax);
    }
    if (failure == 0)
        failure = ReplaceFile(path, RecordBytes(records));
    if (failure == 0) {
        error = 0;
        return 1;
    }
    // Whatever went back goes to the trash again, so that the faxes stay as they were: deleted.
    for (DeletedFax* fax : moved)
        MoveToTrash(fax->file.original, fax->file);
    return Fail(failure);
}

std::string LogErrorText(int error)
{
    if (error == EWOULDBLOCK)
        return "it is held by another program";
    return DataFileErrorText(error);
}
