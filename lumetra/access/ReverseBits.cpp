// ReverseBits: eight bytes at a time by swapping groups of bits, the rest through a 256-entry table.
#include "ReverseBits.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint8_t, 256> BuildReversed()
{
    std::array<uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (value & (1u << bit)) {
                reversed |= 0x80u >> bit;
            }
        }
        table[value] = uint8_t(reversed);
    }
    return table;
}

constexpr std::array<uint8_t, 256> REVERSED = BuildReversed();

// Reverses the bits of each of the eight bytes of a word at once.
uint64_t ReverseBitsOfBytes(uint64_t word)
{
    word = (word >> 1 & 0x5555555555555555u) | (word & 0x5555555555555555u) << 1;
    word = (word >> 2 & 0x3333333333333333u) | (word & 0x3333333333333333u) << 2;
    return (word >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (word & 0x0F0F0F0F0F0F0F0Fu) << 4;
}

} // namespace

void ReverseBits(uint8_t* buffer, size_t length)
{
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, buffer + i, 8);
        word = ReverseBitsOfBytes(word);
        std::memcpy(buffer + i, &word, 8);
    }
    for (; i < length; ++i) {
        buffer[i] = REVERSED[buffer[i]];
    }
}
