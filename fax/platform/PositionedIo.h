// Whole reads and writes at a file position, carried on across short transfers and signals.
#pragma once

#include <cstddef>

#include <sys/types.h>

// Reads exactly `length` bytes at `offset`; false with errno set otherwise (EIO at the end
// of the file).
bool ReadFully(int fd, void* buffer, size_t length, off_t offset);

// Writes all `length` bytes at `offset`; false with errno set otherwise.
bool WriteFully(int fd, const void* buffer, size_t length, off_t offset);
