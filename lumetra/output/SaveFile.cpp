// Target files of LIBSaveImage with undo on failure.
#include "SaveFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "PositionedIo.h"
#include "lumetra.h"

namespace {

// The path a new file replaces: the path itself, or the file a symbolic link there points at.
// Empty when something other than a regular file is there (or a link leads nowhere).
std::string TargetOf(const char* name)
{
    struct stat status = {};
    if (::lstat(name, &status) != 0) {
        return errno == ENOENT ? name : "";
    }
    if (S_ISLNK(status.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(name, resolved) == nullptr || ::stat(resolved, &status) != 0) {
            return "";
        }
        return S_ISREG(status.st_mode) ? resolved : "";
    }
    return S_ISREG(status.st_mode) ? name : "";
}

// Creates a file of a name no other file has beside `target`; -1 when it cannot.
int CreateBeside(const std::string& target, std::string& name)
{
    static std::minstd_rand random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".saving-%06x", unsigned(random() & 0xFFFFFF));
        name = target + suffix;
        const int descriptor = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

// Makes a rename in the folder of `path` durable. Nothing is left to undo should it fail: the
// new file is whole under either name.
void SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

} // namespace

SaveFile::~SaveFile()
{
    if (descriptor >= 0) {
        ::close(descriptor);
    }
}

bool SaveFile::Create(const char* name)
{
    finalPath = TargetOf(name);
    if (finalPath.empty()) {
        // A pipe or device would block or swallow the page; it is nothing to save into.
        return false;
    }
    descriptor = CreateBeside(finalPath, path);
    if (descriptor < 0) {
        return false;
    }
    struct stat existing = {};
    if (::stat(finalPath.c_str(), &existing) == 0) {
        ::fchmod(descriptor, existing.st_mode & 07777); // a file saved over keeps its permissions
        replacing = true;
    }
    created = true;
    return true;
}

bool SaveFile::Exists(const char* name)
{
    struct stat status = {};
    return ::stat(name, &status) == 0 || errno != ENOENT;
}

bool SaveFile::OpenExisting(const char* name)
{
    descriptor = ::open(name, O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return false;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        descriptor = -1;
        return false;
    }
    path = name;
    originalLength = status.st_size;
    end = status.st_size;
    return true;
}

bool SaveFile::ReadAt(int64_t offset, void* buffer, size_t length) const
{
    return ReadWholeAt(descriptor, offset, buffer, length);
}

void SaveFile::Append(const void* data, size_t length)
{
    if (!failed && !WriteWholeAt(descriptor, end, data, length)) {
        failed = true;
    }
    end += int64_t(length);
}

void SaveFile::WriteAt(int64_t offset, const void* data, size_t length)
{
    if (!failed && !WriteWholeAt(descriptor, offset, data, length)) {
        failed = true;
    }
}

void SaveFile::Patch32(int64_t offset, uint32_t value)
{
    OldBytes old = {offset, {}};
    if (offset < originalLength && !ReadAt(offset, old.bytes, 4)) {
        failed = true;
        return;
    }
    if (offset < originalLength) {
        patched.push_back(old);
    }
    uint8_t bytes[4];
    PutLe32(bytes, value);
    WriteAt(offset, bytes, 4);
}

void SaveFile::Undo()
{
    if (created) {
        ::unlink(path.c_str());
        return;
    }
    for (auto old = patched.rbegin(); old != patched.rend(); ++old) {
        WriteWholeAt(descriptor, old->offset, old->bytes, 4);
    }
    // Best effort: the save has failed already, and that is what the caller is told.
    [[maybe_unused]] const int cut = ::ftruncate(descriptor, off_t(originalLength));
}

bool SaveFile::Replace()
{
    if (::rename(path.c_str(), finalPath.c_str()) == 0) {
        if (replacing) {
            SyncFolderOf(finalPath);
        }
        return true;
    }
    ::unlink(path.c_str());
    return false;
}

int32_t SaveFile::Finish(int32_t result)
{
    if (descriptor < 0) {
        return result;
    }
    if (result < 0) {
        Undo();
    }
    // A file that replaces another reaches the disk before its name moves over the old file's,
    // so that a power cut leaves the old file or the whole new one under the name, never an
    // empty one. Its size is all the metadata that matters, so the data sync suffices. A file
    // with a name of its own replaces nothing and is left to the system's write-back, as
    // other programs' files are.
    const bool synced = result < 0 || !replacing || ::fdatasync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    descriptor = -1;
    if (!(closed && synced) && result >= 0) {
        if (created) {
            ::unlink(path.c_str());
        }
        return LIB_ERR_SPILL_WRITE;
    }
    if (result >= 0 && created && !Replace()) {
        return LIB_ERR_SAVE_HEADER;
    }
    return result;
}
