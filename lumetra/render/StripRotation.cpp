// Strip rotation by 8 x 8 bit blocks. A block is handled as one 64-bit word, row 0 in the most
// significant byte and pixel 0 of a row in its most significant bit, so a transpose (output
// row k, pixel i = input row i, pixel k) is three masked swaps, and the reversed transpose
// (output row k, pixel i = input row 7 - i, pixel 7 - k) is a half turn followed by it.
#include "StripRotation.h"

namespace {

uint64_t LoadBlock(const uint8_t* src, int32_t stride)
{
    uint64_t word = 0;
    for (int32_t row = 0; row < 8; ++row)
        word = (word << 8) | src[row * stride];
    return word;
}

void StoreBlock(uint64_t word, uint8_t* dst, int32_t stride)
{
    for (int32_t row = 7; row >= 0; --row, word >>= 8)
        dst[row * stride] = uint8_t(word);
}

// Mirrors the block across its main diagonal: bit (row r, pixel c) <-> (row c, pixel r).
uint64_t Transpose(uint64_t x)
{
    uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

// The bits of every byte in reverse order.
uint64_t ReverseByteBits(uint64_t x)
{
    x = ((x >> 1) & 0x5555555555555555ull) | ((x & 0x5555555555555555ull) << 1);
    x = ((x >> 2) & 0x3333333333333333ull) | ((x & 0x3333333333333333ull) << 2);
    return ((x >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((x & 0x0F0F0F0F0F0F0F0Full) << 4);
}

// Turns the block half way round: all 64 bits in reverse order.
uint64_t HalfTurn(uint64_t x)
{
    return ReverseByteBits(__builtin_bswap64(x));
}

// Reversing the bits of every byte of a transposed block is the same as transposing the block
// with its rows in reverse order: one byte swap instead of a bit reversal.
template <bool reverseBits>
void TurnClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n)
{
    for (int32_t b = 0; b < n; ++b)
        for (int32_t c = 0; c < m; ++c) {
            const uint64_t block = LoadBlock(src + 8 * b * m + c, m);
            StoreBlock(Transpose(reverseBits ? __builtin_bswap64(block) : block), dst + 8 * c * n + (n - 1 - b), n);
        }
}

// A half turn with its rows in reverse order again is the bit reversal of every byte.
template <bool reverseBits>
void TurnCounterClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n)
{
    for (int32_t b = 0; b < n; ++b)
        for (int32_t c = 0; c < m; ++c) {
            const uint64_t block = LoadBlock(src + 8 * b * m + c, m);
            StoreBlock(Transpose(reverseBits ? ReverseByteBits(block) : HalfTurn(block)),
                       dst + (8 * m - 8 - 8 * c) * n + b, n);
        }
}

}

void RotateStripClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, bool reverseBits)
{
    reverseBits ? TurnClockwise<true>(dst, src, m, n) : TurnClockwise<false>(dst, src, m, n);
}

void RotateStripCounterClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, bool reverseBits)
{
    reverseBits ? TurnCounterClockwise<true>(dst, src, m, n) : TurnCounterClockwise<false>(dst, src, m, n);
}
