/*
 * Reads and writes whole byte ranges at fixed offsets with pread and pwrite, looping over partial
 * transfers and retrying calls cut short by a signal.
 */
#include "PositionedIo.h"

#include <cerrno>
#include <unistd.h>

bool ReadWholeAt(int descriptor, int64_t offset, void* buffer, size_t length)
{
    if (offset < 0) {
        return false;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const ssize_t got = ::pread(descriptor, bytes, length, off_t(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 means the file ended before the range did, so the read fails instead of
        // looping forever.
        if (got <= 0) {
            return false;
        }
        bytes += got;
        offset += got;
        length -= size_t(got);
    }
    return true;
}

bool WriteWholeAt(int descriptor, int64_t offset, const void* data, size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (length > 0) {
        const ssize_t written = ::pwrite(descriptor, bytes, length, off_t(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that takes nothing fails too; otherwise the loop could repeat forever.
        if (written <= 0) {
            return false;
        }
        bytes += written;
        offset += written;
        length -= size_t(written);
    }
    return true;
}
