#include "LineCounter.h"

#include <algorithm>
#include <array>

namespace {

// For each byte value: lead = 0 bits before its first 1 bit in stream order, trail = 0 bits
// after its last 1 bit; both 8 for the value 0.
struct ZeroBits {
    uint8_t lead;
    uint8_t trail;
};

constexpr std::array<ZeroBits, 256> MakeZeroBitsTable()
{
    std::array<ZeroBits, 256> table{};
    for (int value = 0; value < 256; ++value) {
        uint8_t lead = 0;
        while (lead < 8 && (value & (1 << lead)) == 0)
            ++lead;
        uint8_t trail = 0;
        while (trail < 8 && (value & (0x80 >> trail)) == 0)
            ++trail;
        table[value] = {lead, trail};
    }
    return table;
}

constexpr std::array<ZeroBits, 256> zeroBits = MakeZeroBitsTable();

constexpr int kEolZeroBits = 11;

} // namespace

void LineCounter::CountByte(uint8_t byte)
{
    ++bytes;
    if (byte == 0) {
        // Saturates instead of wrapping: a very long run of 0 bits must still end in an EOL.
        if (zeroRun <= UINT16_MAX - 8)
            zeroRun += 8;
        return;
    }
    const ZeroBits bits = zeroBits[byte];
    const int total = bits.lead + zeroRun;
    zeroRun = bits.trail;
    if (total < kEolZeroBits) {
        eolRun = 0;
        return;
    }
    // The first 1 bit of the byte ends an EOL; it continues a run of EOLs only when no
    // fill bits stood between it and the previous one, and then it starts no new line.
    const uint16_t prior = total == kEolZeroBits ? eolRun : 0;
    if (prior == 0)
        ++lines;
    // Line data behind the EOL in the same byte ends the run.
    const bool alone = bits.lead + bits.trail == 7;
    eolRun = alone ? std::min<int>(prior + 1, UINT16_MAX) : 0;
}
