// Reversal of the bit order within bytes (bit 7 <-> bit 0, 6 <-> 1, ...), for data stored
// with the other fill order.
#pragma once

#include <cstddef>
#include <cstdint>

void ReverseBits(uint8_t* buffer, size_t length);
