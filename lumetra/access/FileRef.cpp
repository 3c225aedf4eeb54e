// Reading a file named by a FileRef.
#include "FileRef.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    struct stat status;
    if (descriptor > 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        length = status.st_size;
    } else if (descriptor > 0) {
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
    if (ownsDescriptor) {
        position = offset;
        return offset;
    }
    return ::lseek(descriptor, offset, SEEK_SET);
}

int32_t FileReader::Read(void* buffer, int32_t length)
{
    if (!IsOpen() || length < 0)
        return -1;
    if (ownsDescriptor) {
        const int32_t got = ReadFrom(position, buffer, length);
        position += std::max(got, 0);
        return got;
    }
    return ReadFully(static_cast<uint8_t*>(buffer), length,
                     [&](uint8_t* bytes, size_t count, int32_t) { return ::read(descriptor, bytes, count); });
}

int32_t FileReader::ReadFrom(int64_t offset, void* buffer, int32_t length)
{
    if (!IsOpen() || length < 0 || offset < 0)
        return -1;
    if (length <= int32_t(window.size()) / 4)
        return ReadThroughWindow(offset, static_cast<uint8_t*>(buffer), length);
    return ReadFully(static_cast<uint8_t*>(buffer), length, [&](uint8_t* bytes, size_t count, int32_t done) {
        return ::pread(descriptor, bytes, count, offset + done);
    });
}

int32_t FileReader::ReadThroughWindow(int64_t offset, uint8_t* bytes, int32_t length)
{
    const bool inside = offset >= windowStart && offset + length <= windowStart + windowLength;
    if (!inside) {
        ssize_t got;
        do {
            got = ::pread(descriptor, window.data(), window.size(), offset); // short only at the end
        } while (got < 0 && errno == EINTR);
        if (got < 0)
            return -1;
        windowStart = offset;
        windowLength = int32_t(got);
    }
    const int32_t available = int32_t(std::min<int64_t>(length, windowStart + windowLength - offset));
    std::memcpy(bytes, window.data() + (offset - windowStart), size_t(available));
    return available;
}

bool FileReader::ReadAt(int64_t offset, void* buffer, int32_t length)
{
    return Seek(offset) == offset && Read(buffer, length) == length;
}

int64_t FileReader::Length() const
{
    return IsOpen() ? length : -1;
}
