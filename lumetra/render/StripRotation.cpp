// Strip rotation by 8 x 8 bit blocks. A block is handled as one 64-bit word, row 0 in the most
// significant byte and pixel 0 of a row in its most significant bit, so a transpose (output
// row k, pixel i = input row i, pixel k) is three masked swaps, and the reversed transpose
// (output row k, pixel i = input row 7 - i, pixel 7 - k) is a half turn followed by it.
// Where the processor has SSE2, most of a strip goes by 16 x 128 pixel tiles instead.
#include "StripRotation.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The turn of one loaded block. Reversing the bits of every byte of a transposed block is
// transposing it with its rows in reverse order (a byte swap); a half turn with its rows in
// reverse order again is the bit reversal of every byte.
template <bool clockwise, bool reverseBits>
uint64_t TurnBlock(uint64_t block)
{
    if constexpr (clockwise)
        return Transpose(reverseBits ? __builtin_bswap64(block) : block);
    else
        return Transpose(reverseBits ? ReverseByteBits(block) : HalfTurn(block));
}

// Where row 0 of the turned block (b, c) goes; its rows are n bytes apart.
template <bool clockwise>
uint8_t* TurnedBlockAt(uint8_t* dst, int32_t m, int32_t n, int32_t b, int32_t c)
{
    return clockwise ? dst + 8 * c * n + (n - 1 - b) : dst + (8 * m - 8 - 8 * c) * n + b;
}

#if defined(__SSE2__)
// Transposes sixteen vectors as a 16 x 16 matrix of bytes: afterwards byte j of vector k is
// what byte k of vector j was. Each round interleaves vector i with vector i + 8, which turns
// the eight bits of a byte's (vector, byte) index one place to the left; four rounds swap them.
[[gnu::always_inline]] inline void TransposeBytes(__m128i (&v)[16])
{
    for (int round = 0; round < 4; ++round) {
        __m128i t[16];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            t[2 * i] = _mm_unpacklo_epi8(v[i], v[i + 8]);
            t[2 * i + 1] = _mm_unpackhi_epi8(v[i], v[i + 8]);
        }
        std::copy(t, t + 16, v);
    }
}

// Block rows b0 and b0 + 1 (16 rows), byte columns c0 to c0 + 15. After the byte transpose a
// vector holds one byte column of the sixteen rows; a movemask takes one pixel of every row,
// which is sixteen pixels of one turned row, and doubling the bytes brings up the next pixel.
// The rows go into the vector in the order that puts the turned pixels, or their reversal,
// into the mask's bits.
template <bool clockwise, bool reverseBits>
void TurnTile(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, int32_t b0, int32_t c0)
{
    constexpr bool ascending = clockwise == reverseBits;
    __m128i v[16];
#pragma GCC unroll 16
    for (int32_t j = 0; j < 16; ++j) {
        const int32_t row = 8 * b0 + (ascending ? j : 15 - j);
        v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + int64_t(row) * m + c0));
    }
    TransposeBytes(v);
    const int32_t byte = clockwise ? n - 2 - b0 : b0;
    for (int32_t k = 0; k < 16; ++k) {
        __m128i column = v[k];
#pragma GCC unroll 8
        for (int32_t p = 0; p < 8; ++p) {
            uint16_t pixels = uint16_t(_mm_movemask_epi8(column));
            if constexpr (reverseBits)
                pixels = __builtin_bswap16(pixels); // the first turned byte is in the high half
            const int32_t x = 8 * (c0 + k) + p;
            std::memcpy(dst + int64_t(clockwise ? x : 8 * m - 1 - x) * n + byte, &pixels, 2);
            column = _mm_add_epi8(column, column);
        }
    }
}
#endif

// Tiles of 16 x 128 pixels where the processor has the vector instructions for them, single
// blocks for the rest.
template <bool clockwise, bool reverseBits>
void Turn(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n)
{
#if defined(__SSE2__)
    const int32_t tiledRows = n / 2 * 2;
    const int32_t tiledColumns = m / 16 * 16;
    for (int32_t b0 = 0; b0 < tiledRows; b0 += 2)
        for (int32_t c0 = 0; c0 < tiledColumns; c0 += 16)
            TurnTile<clockwise, reverseBits>(dst, src, m, n, b0, c0);
#else
    const int32_t tiledRows = 0;
    const int32_t tiledColumns = 0;
#endif
    for (int32_t b = 0; b < n; ++b)
        for (int32_t c = b < tiledRows ? tiledColumns : 0; c < m; ++c)
            StoreBlock(TurnBlock<clockwise, reverseBits>(LoadBlock(src + 8 * b * m + c, m)),
                       TurnedBlockAt<clockwise>(dst, m, n, b, c), n);
}

}

void RotateStripClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, bool reverseBits)
{
    reverseBits ? Turn<true, true>(dst, src, m, n) : Turn<true, false>(dst, src, m, n);
}

void RotateStripCounterClockwise(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, bool reverseBits)
{
    reverseBits ? Turn<false, true>(dst, src, m, n) : Turn<false, false>(dst, src, m, n);
}
