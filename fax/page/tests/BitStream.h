// Test helper: packs a string of '0' and '1' (spaces ignored) into bytes, least significant
// bit first, as T.4 data travels from the modem; the last byte is padded with 0 bits.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<uint8_t> PackBits(std::string_view bits)
{
    std::vector<uint8_t> bytes;
    int position = 0;
    for (char bit : bits) {
        if (bit != '0' && bit != '1')
            continue;
        if (position % 8 == 0)
            bytes.push_back(0);
        if (bit == '1')
            bytes.back() |= static_cast<uint8_t>(1 << (position % 8));
        ++position;
    }
    return bytes;
}
