// ReverseBits through a 256-entry table.
#include "ReverseBits.h"

#include <array>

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

} // namespace

void ReverseBits(uint8_t* buffer, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        buffer[i] = REVERSED[buffer[i]];
    }
}
