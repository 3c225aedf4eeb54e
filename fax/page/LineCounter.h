// Counts the T.4 lines of one-dimensionally coded page data, byte by byte, by finding the
// EOL codes (eleven or more 0 bits, then a 1 bit); bits are taken least significant first.
#pragma once

#include <cstdint>

class LineCounter {
public:
    void CountByte(uint8_t byte);

    uint32_t lines = 0;
    uint32_t bytes = 0;

private:
    uint16_t zeroRun = 0; // 0 bits at the end of the bytes seen so far
    uint16_t eolRun = 0;  // EOLs just seen, each directly following the one before
};
