// Reading a file named by a FileRef: a path that is opened here and closed again, or a
// descriptor that the caller opened and keeps (its file position moves).
#pragma once

#include <array>
#include <cstdint>

#include "lumetra.h"

class FileReader
{
public:
    explicit FileReader(FileRef file);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool IsOpen() const { return descriptor > 0; }
    int Descriptor() const { return descriptor; }

    // Moves the file position; returns the new position or -1.
    int64_t Seek(int64_t offset);
    // Reads up to `length` bytes at the file position; returns the count read (0 at the end) or -1.
    int32_t Read(void* buffer, int32_t length);
    // Reads up to `length` bytes at `offset` in one call, without moving the file position;
    // returns the count read (0 at the end) or -1.
    int32_t ReadFrom(int64_t offset, void* buffer, int32_t length);
    // Reads exactly `length` bytes at `offset`; false when the file holds fewer.
    bool ReadAt(int64_t offset, void* buffer, int32_t length);
    // The file's length in bytes when it was opened, or -1.
    int64_t Length() const;

private:
    // Small reads come from a window of the file read ahead in one call: headers and
    // directories are read a few bytes at a time. Returns the count read or -1.
    int32_t ReadThroughWindow(int64_t offset, uint8_t* bytes, int32_t length);

    int descriptor = -1;
    bool ownsDescriptor = false;
    int64_t length = -1;
    int64_t position = 0; // of a file opened here, whose descriptor nobody else sees
    std::array<uint8_t, 4096> window;
    int64_t windowStart = 0;
    int32_t windowLength = 0;
};

// Whether a FileRef is the address of a path rather than a descriptor.
inline bool IsPathRef(FileRef file)
{
    return file > 0xFFFF;
}

// The 16-bit and 32-bit little-endian numbers at `bytes`.
inline uint16_t ReadLe16(const uint8_t* bytes)
{
    return uint16_t(bytes[0] | bytes[1] << 8);
}

inline uint32_t ReadLe32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
