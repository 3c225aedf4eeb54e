#include "PositionedIo.h"

#include <cerrno>

#include <unistd.h>

namespace {

// Repeats `transfer` (pread or pwrite) until all bytes went through; a transfer of nothing
// counts as the failure EIO.
template <typename Bytes, typename Transfer>
bool TransferAll(int fd, Bytes* bytes, size_t length, off_t offset, Transfer transfer)
{
    while (length > 0) {
        const ssize_t done = transfer(fd, bytes, length, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done == 0)
            errno = EIO;
        if (done <= 0)
            return false;
        bytes += done;
        length -= static_cast<size_t>(done);
        offset += done;
    }
    return true;
}

} // namespace

bool ReadFully(int fd, void* buffer, size_t length, off_t offset)
{
    return TransferAll(fd, static_cast<char*>(buffer), length, offset, pread);
}

bool WriteFully(int fd, const void* buffer, size_t length, off_t offset)
{
    return TransferAll(fd, static_cast<const char*>(buffer), length, offset, pwrite);
}
