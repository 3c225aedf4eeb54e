// Reading a file named by a FileRef.
#include "FileRef.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRegularFile(int descriptor)
{
    struct stat status;
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// Reads until `length` bytes are in or the file ends, through `readSome(bytes, count, done)`
// (one read or pread). Returns the bytes read, or -1 when nothing could be read.
template <typename ReadSome>
int32_t ReadFully(uint8_t* bytes, int32_t length, ReadSome readSome)
{
    int32_t done = 0;
    while (done < length) {
        const ssize_t got = readSome(bytes + done, size_t(length - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? done : -1;
        if (got == 0)
            break;
        done += int32_t(got);
    }
    return done;
}

} // namespace

// A path is opened without waiting (a FIFO would block the open until a writer comes), and
// only regular files are read: a FIFO, device or folder counts as a file that cannot be opened.
FileReader::FileReader(FileRef file)
{
    if (IsPathRef(file)) {
        descriptor = ::open(reinterpret_cast<const char*>(file), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        ownsDescriptor = descriptor >= 0;
    } else {
        descriptor = int(file & 0xFFFF);
    }
    if (descriptor > 0 && !IsRegularFile(descriptor)) {
        if (ownsDescriptor)
            ::close(descriptor);
        descriptor = -1;
        ownsDescriptor = false;
    }
}

FileReader::~FileReader()
{
    if (ownsDescriptor)
        ::close(descriptor);
}

int64_t FileReader::Seek(int64_t offset)
{
    if (!IsOpen() || offset < 0)
        return -1;
    return ::lseek(descriptor, offset, SEEK_SET);
}

int32_t FileReader::Read(void* buffer, int32_t length)
{
    if (!IsOpen() || length < 0)
        return -1;
    return ReadFully(static_cast<uint8_t*>(buffer), length,
                     [&](uint8_t* bytes, size_t count, int32_t) { return ::read(descriptor, bytes, count); });
}

int32_t FileReader::ReadFrom(int64_t offset, void* buffer, int32_t length)
{
    if (!IsOpen() || length < 0 || offset < 0)
        return -1;
    return ReadFully(static_cast<uint8_t*>(buffer), length, [&](uint8_t* bytes, size_t count, int32_t done) {
        return ::pread(descriptor, bytes, count, offset + done);
    });
}

bool FileReader::ReadAt(int64_t offset, void* buffer, int32_t length)
{
    return Seek(offset) == offset && Read(buffer, length) == length;
}

int64_t FileReader::Length() const
{
    struct stat status;
    if (!IsOpen() || ::fstat(descriptor, &status) != 0)
        return -1;
    return status.st_size;
}
