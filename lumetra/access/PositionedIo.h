// Whole reads and writes at a file position, carried on across short transfers and signals.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads exactly `length` bytes at `offset`; false when the file ends first or a read fails.
bool ReadWholeAt(int descriptor, int64_t offset, void* buffer, size_t length);

// Writes all `length` bytes at `offset`; false when a write fails or takes nothing.
bool WriteWholeAt(int descriptor, int64_t offset, const void* data, size_t length);
