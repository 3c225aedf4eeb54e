// Reading the fields of a little-endian TIFF file in its bytes, for tests that check or alter
// what a writer or a tool put there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline uint32_t TiffGet16(const std::vector<uint8_t>& file, size_t at)
{
    return file.at(at) | (file.at(at + 1) << 8);
}

inline uint32_t TiffGet32(const std::vector<uint8_t>& file, size_t at)
{
    return TiffGet16(file, at) | (TiffGet16(file, at + 2) << 16);
}

// The offset of the value field of the entry with `tag` in the directory at `directory`; 0
// when the directory has no such entry.
inline size_t TiffFieldAt(const std::vector<uint8_t>& file, size_t directory, uint16_t tag)
{
    for (uint32_t k = 0; k < TiffGet16(file, directory); ++k) {
        const size_t entry = directory + 2 + 12 * k;
        if (TiffGet16(file, entry) == tag)
            return entry + 8;
    }
    return 0;
}

// The same in the first directory.
inline size_t TiffFirstFieldAt(const std::vector<uint8_t>& file, uint16_t tag)
{
    return TiffFieldAt(file, TiffGet32(file, 4), tag);
}
