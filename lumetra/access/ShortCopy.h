// Copies and fills of a few hundred bytes at most (a row, a run), in 16-byte pieces with the
// last one overlapping the one before: a copy of unknown size compiles to string instructions
// whose start-up costs more than such a copy itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr size_t SHORT_COPY_PIECE = 16;

inline void CopyShort(uint8_t* to, const uint8_t* from, size_t size)
{
    if (size < SHORT_COPY_PIECE) {
        for (size_t index = 0; index < size; ++index) {
            to[index] = from[index];
        }
        return;
    }
    for (size_t done = 0; done < size - SHORT_COPY_PIECE; done += SHORT_COPY_PIECE) {
        std::memcpy(to + done, from + done, SHORT_COPY_PIECE);
    }
    std::memcpy(to + size - SHORT_COPY_PIECE, from + size - SHORT_COPY_PIECE, SHORT_COPY_PIECE);
}

inline void FillShort(uint8_t* to, uint8_t value, size_t size)
{
    if (size < SHORT_COPY_PIECE) {
        for (size_t index = 0; index < size; ++index) {
            to[index] = value;
        }
        return;
    }
    for (size_t done = 0; done < size - SHORT_COPY_PIECE; done += SHORT_COPY_PIECE) {
        std::memset(to + done, value, SHORT_COPY_PIECE);
    }
    std::memset(to + size - SHORT_COPY_PIECE, value, SHORT_COPY_PIECE);
}
