// Strip rotation by 8 x 8 bit blocks. A block is handled as one 64-bit word, row 0 in the most
// significant byte and pixel 0 of a row in its most significant bit, so a transpose (output
// row k, pixel i = input row i, pixel k) is three masked swaps, and the reversed transpose
// (output row k, pixel i = input row 7 - i, pixel 7 - k) is a half turn followed by it.
#include "StripRotation.h"

#include <bit>
#include <cstring>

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

// Eight bytes as a word with the first in the most significant byte, and back.
uint64_t LoadBigEndian(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

void StoreBigEndian(uint64_t word, uint8_t* bytes)
{
    word = std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
    std::memcpy(bytes, &word, 8);
}

// One step of the byte transpose: the bytes that `kept` does not cover are exchanged between
// each word r with bit d clear and word r + d, d bytes over.
template <int32_t d, uint64_t kept>
[[gnu::always_inline]] inline void ExchangeBytes(uint64_t (&words)[8])
{
#pragma GCC unroll 8
    for (int32_t r = 0; r < 8; ++r)
        if (!(r & d)) {
            const uint64_t upper = words[r];
            const uint64_t lower = words[r + d];
            words[r] = (upper & kept) | ((lower >> (8 * d)) & ~kept);
            words[r + d] = ((upper << (8 * d)) & kept) | (lower & ~kept);
        }
}

// Transposes eight words as an 8 x 8 matrix of bytes (byte 0 the most significant): afterwards
// byte r of word j is what byte j of word r was.
[[gnu::always_inline]] inline void TransposeBytes(uint64_t (&words)[8])
{
    ExchangeBytes<4, 0xFFFFFFFF00000000ull>(words);
    ExchangeBytes<2, 0xFFFF0000FFFF0000ull>(words);
    ExchangeBytes<1, 0xFF00FF00FF00FF00ull>(words);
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

// 64 x 64 pixels: block rows b0 to b0 + 7, byte columns c0 to c0 + 7. One byte transpose makes
// eight blocks of eight loaded rows, and another makes eight whole turned rows of the eight
// turned blocks of a column, so that memory is read and written a word at a time.
template <bool clockwise, bool reverseBits>
void TurnTile(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n, int32_t b0, int32_t c0)
{
    uint64_t turned[8][8]; // by block row, then column
    for (int32_t i = 0; i < 8; ++i) {
#pragma GCC unroll 8
        for (int32_t r = 0; r < 8; ++r)
            turned[i][r] = LoadBigEndian(src + (8 * (b0 + i) + r) * m + c0);
        TransposeBytes(turned[i]);
#pragma GCC unroll 8
        for (int32_t j = 0; j < 8; ++j)
            turned[i][j] = TurnBlock<clockwise, reverseBits>(turned[i][j]);
    }
    for (int32_t j = 0; j < 8; ++j) {
        uint64_t rows[8];
#pragma GCC unroll 8
        for (int32_t q = 0; q < 8; ++q)
            rows[q] = turned[clockwise ? 7 - q : q][j];
        TransposeBytes(rows);
        uint8_t* first = TurnedBlockAt<clockwise>(dst, m, n, clockwise ? b0 + 7 : b0, c0 + j);
#pragma GCC unroll 8
        for (int32_t k = 0; k < 8; ++k)
            StoreBigEndian(rows[k], first + k * n);
    }
}

// Whole tiles where the strip has them (n a multiple of 8), single blocks for the rest.
template <bool clockwise, bool reverseBits>
void Turn(uint8_t* dst, const uint8_t* src, int32_t m, int32_t n)
{
    const int32_t tiled = n % 8 == 0 ? m / 8 * 8 : 0;
    for (int32_t b0 = 0; tiled > 0 && b0 < n; b0 += 8)
        for (int32_t c0 = 0; c0 < tiled; c0 += 8)
            TurnTile<clockwise, reverseBits>(dst, src, m, n, b0, c0);
    for (int32_t b = 0; b < n; ++b)
        for (int32_t c = tiled; c < m; ++c)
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
