/*
 * Records what the data folder holds when a download starts, so that each downloaded call is
 * stored once. TakeStock must run first: it copies the log's records, deletes leftover part files
 * and lists fax files that no record names. For each call, IsStored then looks for a matching
 * untaken record, and RemoveEarlierCopies deletes unrecorded files with the same bytes. Both rely
 * on SameContent, which compares two files block by block.
 */
#include "CallStore.h"

#include "DataFiles.h"
#include "FaxFileName.h"
#include "PositionedIo.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Compares in 64 KiB blocks. A 150000-byte file takes blocks of 65536, 65536 and 18928 bytes.
constexpr size_t kCompareBlock = 64 * 1024;

// The file names (without folder) of every record's fax file: a file is taken as named by a
// record whatever folder the record gives, so a data folder that moved keeps its faxes.
std::set<std::string> NamedFiles(const std::vector<FaxRecord>& records)
{
    std::set<std::string> names;
    for (const FaxRecord& record : records) {
        const std::string_view path = RecordText(record.filePath);
        // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole path is kept as the
        // name.
        if (!path.empty())
            names.insert(std::string(path.substr(path.rfind('/') + 1)));
    }
    return names;
}

bool IsRegularFile(const std::string& path)
{
    struct stat status {};
    // lstat does not follow a symbolic link, so a link named like a fax file is not listed.
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

off_t FileSize(int fd)
{
    struct stat status {};
    // Gives -1 when fstat fails or the file is not regular.
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}

} // namespace

bool SameContent(const std::string& first, const std::string& second)
{
    const int a = OpenDataFile(first, O_RDONLY);
    const int b = OpenDataFile(second, O_RDONLY);
    // Two empty files count as equal: the size is 0 and the loop never runs.
    bool same = a >= 0 && b >= 0 && FileSize(a) >= 0 && FileSize(a) == FileSize(b);
    const off_t size = same ? FileSize(a) : 0;
    std::vector<char> blockA(kCompareBlock);
    std::vector<char> blockB(kCompareBlock);
    for (off_t offset = 0; same && offset < size; offset += kCompareBlock) {
        const size_t length = static_cast<size_t>(std::min<off_t>(kCompareBlock, size - offset));
        same = ReadFully(a, blockA.data(), length, offset) && ReadFully(b, blockB.data(), length, offset)
            && std::equal(blockA.begin(), blockA.begin() + length, blockB.begin());
    }
    if (a >= 0)
        close(a);
    if (b >= 0)
        close(b);
    return same;
}

void CCallStore::TakeStock(const std::string& folder, const std::vector<FaxRecord>& logRecords)
{
    records = logRecords;
    // Each new stock starts with no record taken.
    taken.assign(records.size(), false);
    unrecorded.clear();
    const std::set<std::string> named = NamedFiles(records);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Part files are deleted whether or not any record names them.
        if (IsPartFileName(name))
            unlink((folder + name).c_str());
        else if (IsFaxFileName(name) && named.count(name) == 0 && IsRegularFile(folder + name))
            unrecorded.push_back(folder + name);
    }
}

bool CCallStore::IsStored(const CallInfo& info, int pages, const std::string& partPath)
{
    for (size_t n = 0; n < records.size(); ++n) {
        const FaxRecord& record = records[n];
        if (taken[n] || (record.reserved & kRecordIncomplete) || record.pages != pages
            || record.duration != info.duration || RecordText(record.faxNumber) != RecordText(info.faxNumber))
            continue;
        const std::string faxPath(RecordText(record.filePath));
        // An empty partPath, meaning a call without pages, matches only a record without a file.
        // Otherwise the file contents must match.
        if (partPath.empty() ? !faxPath.empty() : !SameContent(faxPath, partPath))
            continue;
        // Marking the record taken makes a second identical call in this download count as new.
        taken[n] = true;
        return true;
    }
    return false;
}

void CCallStore::RemoveEarlierCopies(const std::string& partPath)
{
    // Removes the deleted files from the list too, so a later call does not compare against them.
    std::erase_if(unrecorded, [&partPath](const std::string& path) {
        if (!SameContent(path, partPath))
            return false;
        unlink(path.c_str());
        return true;
    });
}
