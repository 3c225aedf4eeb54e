// Table-driven CCITT row encoder: runs through makeup and terminating codes, and the pass,
// horizontal and vertical modes of two-dimensional coding.
#include "CcittEncoder.h"

#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "access/CcittCodes.h"
#include "access/CcittDecoder.h"

namespace {

// A code word with its first bit in bit 0, as it is packed.
struct PackedCode
{
    uint16_t bits = 0;
    uint8_t length = 0;
};

PackedCode Packed(const char* text)
{
    PackedCode code;
    for (; text[code.length] != '\0'; ++code.length) {
        if (text[code.length] == '1') {
            code.bits |= uint16_t(1u << code.length);
        }
    }
    return code;
}

constexpr int32_t LONGEST_MAKEUP = 2560;
constexpr PackedCode EOL = {0x800, 12};

// Terminating codes by run (0..63) and makeup codes by run / 64 (1..40) of one colour.
struct RunCodes
{
    PackedCode terminating[64];
    PackedCode makeup[LONGEST_MAKEUP / 64 + 1];

    explicit RunCodes(std::span<const RunCode> codes)
    {
        for (const RunCode& code : codes) {
            (code.run < 64 ? terminating[code.run] : makeup[code.run / 64]) = Packed(code.bits);
        }
        for (const RunCode& code : ExtendedMakeupCodes()) {
            makeup[code.run / 64] = Packed(code.bits);
        }
    }
};

struct ModeCodes
{
    PackedCode pass;
    PackedCode horizontal;
    PackedCode vertical[7]; // by a1 - b1 + 3

    ModeCodes()
    {
        for (const ModeCode& code : TwoDimensionalModeCodes()) {
            if (code.mode == CodeKind::Pass) {
                pass = Packed(code.bits);
            } else if (code.mode == CodeKind::Horizontal) {
                horizontal = Packed(code.bits);
            } else {
                vertical[code.offset + 3] = Packed(code.bits);
            }
        }
    }
};

const RunCodes& RunCodesOf(int colour)
{
    static const RunCodes white(WhiteRunCodes());
    static const RunCodes black(BlackRunCodes());
    return colour ? black : white;
}

const ModeCodes& Modes()
{
    static const ModeCodes modes;
    return modes;
}

// Packs codes from bit `startBit` of `out` on, keeping the bits below it. Whole 32-bit words
// are stored as they fill; the caller's buffer has room for the row's worst case.
class BitWriter
{
public:
    BitWriter(uint8_t* out, unsigned startBit) : out(out), pending(*out & ((1u << startBit) - 1)), count(startBit) {}

    void Put(PackedCode code)
    {
        pending |= uint64_t(code.bits) << count;
        count += code.length;
        if (count >= 32) {
            StoreWord();
        }
    }

    void PadToByte() { count = (count + 7) & ~7u; }

    void PutRun(const RunCodes& codes, int32_t run)
    {
        while (run >= LONGEST_MAKEUP + 64) {
            Put(codes.makeup[LONGEST_MAKEUP / 64]);
            run -= LONGEST_MAKEUP;
        }
        if (run >= 64) {
            Put(codes.makeup[run / 64]);
            run %= 64;
        }
        Put(codes.terminating[run]);
    }

    // Stores the pending bits (the last byte partly filled when the count is not a multiple
    // of 8) and returns the bit position reached, counted from `out` at the start.
    size_t Finish()
    {
        const unsigned bytes = (count + 7) / 8;
        for (unsigned i = 0; i < bytes; ++i) {
            out[i] = uint8_t(pending >> (8 * i));
        }
        return size_t(out - start) * 8 + count;
    }

private:
    void StoreWord()
    {
        const uint32_t word = uint32_t(pending);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &word, 4);
        } else {
            for (int i = 0; i < 4; ++i) {
                out[i] = uint8_t(word >> (8 * i));
            }
        }
        out += 4;
        pending >>= 32;
        count -= 32;
    }

    uint8_t* out;
    const uint8_t* const start = out;
    uint64_t pending;
    unsigned count;
};

// The run codes of both colours, white first.
struct ColourCodes
{
    const RunCodes* of[2] = {&RunCodesOf(0), &RunCodesOf(1)};
};

// Runs between the changing elements of the row (a list ending in sentinels of `width`).
void EncodeOneDimensional(BitWriter& writer, const int32_t* changes, int32_t width)
{
    const ColourCodes codes;
    int32_t a0 = 0;
    int colour = 0;
    while (a0 < width) {
        const int32_t a1 = *changes++;
        writer.PutRun(*codes.of[colour], a1 - a0);
        a0 = a1;
        colour ^= 1;
    }
}

// Pass, vertical and horizontal modes from the changing elements of the row and of its
// reference row. a0 only moves right, so both lists are walked once: `a` stays on the first
// change of the row right of a0, `b` on the first change of the reference row right of a0.
// A reference change at an even index turns to black, at an odd one to white.
void EncodeTwoDimensional(BitWriter& writer, const int32_t* current, const int32_t* reference, int32_t width)
{
    const ModeCodes& modes = Modes();
    const ColourCodes codes;
    const int32_t* a = current;
    const int32_t* b = reference;
    int32_t a0 = -1; // the imaginary white pixel before the row
    int colour = 0;
    while (a0 < width) {
        const int32_t start = a0 < 0 ? 0 : a0;
        while (*a <= a0) {
            ++a;
        }
        while (*b <= a0) {
            ++b;
        }
        const int32_t a1 = a[0];
        const int32_t* b1At = b + (((b - reference) & 1) != colour); // b1 has the opposite colour of a0
        const int32_t b1 = b1At[0];
        const int32_t b2 = b1At[1];
        if (b2 < a1) {
            writer.Put(modes.pass);
            a0 = b2;
        } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
            writer.Put(modes.vertical[a1 - b1 + 3]);
            a0 = a1;
            colour ^= 1;
        } else {
            const int32_t a2 = a[1];
            writer.Put(modes.horizontal);
            writer.PutRun(*codes.of[colour], a1 - start);
            writer.PutRun(*codes.of[colour ^ 1], a2 - a1);
            a0 = a2;
        }
    }
}

// Lists of changing elements for rows of up to `width` pixels, kept between rows.
int32_t* ChangeList(std::vector<int32_t>& list, int32_t width)
{
    if (list.size() < size_t(width) + CHANGE_SENTINELS) {
        list.resize(size_t(width) + CHANGE_SENTINELS);
    }
    return list.data();
}

void PutEndCode(BitWriter& writer, uint8_t mode)
{
    writer.Put(EOL);
    if (mode == CCITT_T4_2D || mode == CCITT_T4_ROW_1D) {
        writer.Put({1, 1});
    } else if (mode == CCITT_T4_ROW_2D) {
        writer.Put({0, 1});
    }
}

// Moves *position over the finished bytes; with a bit state it stays on a partly filled byte
// and the state keeps the offset, else that byte is closed.
int32_t Advance(uint8_t** position, uint8_t* bitState, size_t bitsFromStart)
{
    size_t bytes = bitsFromStart / 8;
    if (bitState) {
        bitState[0] = uint8_t(bitsFromStart % 8);
        bitState[1] = 0;
    } else if (bitsFromStart % 8 != 0) {
        ++bytes;
    }
    *position += bytes;
    return int32_t(bytes);
}

} // namespace

int32_t CcittEncodeRow(uint8_t mode, uint16_t width, uint8_t** position, uint8_t* bitState, const uint8_t* current,
                       const uint8_t* reference, int32_t minimumBits)
{
    if (mode == CCITT_UNCOMPRESSED) {
        const size_t bytes = (size_t(width) + 7) / 8;
        std::memcpy(*position, current, bytes);
        *position += bytes;
        return int32_t(bytes);
    }
    const unsigned startBit = bitState ? (bitState[0] & 7u) : 0u;
    BitWriter writer(*position, startBit);
    if (mode & 4) {
        PutEndCode(writer, mode);
    }
    static thread_local std::vector<int32_t> currentChanges;
    static thread_local std::vector<int32_t> referenceChanges;
    int32_t* changes = ChangeList(currentChanges, width);
    CollectChanges(current, width, changes);
    if (mode & 1) {
        EncodeOneDimensional(writer, changes, width);
    } else {
        int32_t* referenceList = ChangeList(referenceChanges, width);
        CollectChanges(reference, width, referenceList);
        EncodeTwoDimensional(writer, changes, referenceList, width);
    }
    if (mode == CCITT_MH) {
        writer.PadToByte();
    }
    size_t bits = writer.Finish();
    if ((mode & 4) && minimumBits > 0 && bits - startBit < size_t(minimumBits)) {
        const size_t missing = size_t(minimumBits) - (bits - startBit);
        const size_t end = (bits + 7) / 8 * 8 + (missing + 7) / 8 * 8;
        std::memset(*position + (bits + 7) / 8, 0, end / 8 - (bits + 7) / 8);
        bits = end;
    }
    return Advance(position, bitState, bits);
}

int32_t CcittEncodeEnd(uint8_t mode, int32_t count, uint8_t** position, uint8_t* bitState)
{
    const unsigned startBit = bitState ? (bitState[0] & 7u) : 0u;
    BitWriter writer(*position, startBit);
    if (mode != CCITT_UNCOMPRESSED && mode != CCITT_MH) {
        for (int32_t i = 0; i < count; ++i) {
            PutEndCode(writer, mode);
        }
    }
    writer.PadToByte();
    const int32_t bytes = Advance(position, nullptr, writer.Finish());
    if (bitState) {
        bitState[0] = 0;
        bitState[1] = 0;
    }
    return bytes;
}
