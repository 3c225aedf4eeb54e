// Table-driven CCITT T.4 row decoder.
#include "CcittDecoder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "CcittCodes.h"
#include "ShortCopy.h"

namespace {

constexpr size_t EOL_SEARCH_LIMIT = 2048;
constexpr uint32_t EOL_BITS = 0x800;          // eleven 0 bits, then a 1
constexpr uint32_t EOL_TAG1_BITS = 0x1800;    // EOL followed by a tag bit 1

constexpr unsigned PEEK_BITS = 56; // the fewest bits that a Peek of the bit reader leaves

// Reads coded bits, least significant bit of each byte first, never at or beyond `end`.
// Bits past the end read as 0 (no code is all zeros, so decoding stops on them); a row that
// consumed any of them has overrun the data.
class BitReader
{
public:
    BitReader(const uint8_t* base, const uint8_t* end, size_t bitPosition)
        : base(base), next(base + bitPosition / 8), end(end)
    {
        Peek();
        Skip(unsigned(bitPosition % 8));
    }

    // At least PEEK_BITS bits. Away from the end of the data the bits are topped up on every
    // call: cheaper than a branch on how many are left, which codes of varying length make
    // unpredictable.
    uint32_t Peek()
    {
        if (end - next >= 8) [[likely]] {
            TopUp();
        } else {
            RefillNearEnd();
        }
        return uint32_t(bits);
    }

    // The bits of the last Peek that the Skips since have left: a few codes can be read from
    // one Peek without topping up in between, which keeps a memory load out of every step.
    uint32_t Bits() const { return uint32_t(bits); }

    // At most the bits of the last Peek.
    void Skip(unsigned length)
    {
        bits >>= length;
        count -= length;
    }

    unsigned Available() const { return count; }
    size_t Position() const { return (size_t(next - base) + pastEnd) * 8 - count; }
    bool Overran() const { return Position() > size_t(end - base) * 8; }

private:
    // Whole bytes until PEEK_BITS to 63 bits are held; at least 8 bytes are left.
    void TopUp()
    {
        uint64_t word;
        std::memcpy(&word, next, 8);
        if constexpr (std::endian::native == std::endian::big) {
            word = __builtin_bswap64(word);
        }
        bits |= word << count;
        const unsigned taken = (63 - count) / 8;
        next += taken;
        count += taken * 8;
    }

    void RefillNearEnd()
    {
        while (count < PEEK_BITS) {
            if (next < end) {
                bits |= uint64_t(*next++) << count;
            } else {
                ++pastEnd;
            }
            count += 8;
        }
    }

    const uint8_t* base;
    const uint8_t* next;
    const uint8_t* end;
    uint64_t bits = 0;
    unsigned count = 0;
    size_t pastEnd = 0; // zero bytes supplied after `end`
};

// Bit position just after the final 1 bit of the first EOL at or after `startBit` within
// `limit` bytes, or -1. Bits before `startBit` in its byte count as 1.
ptrdiff_t FindEol(const uint8_t* base, const uint8_t* end, size_t startBit, size_t limit)
{
    size_t index = startBit / 8;
    const size_t available = size_t(end - base);
    const size_t stop = std::min(available, index + limit);
    unsigned zeros = 0;
    unsigned mask = (1u << (startBit % 8)) - 1;
    for (; index < stop; ++index) {
        const unsigned byte = base[index] | mask;
        mask = 0;
        if (byte == 0) {
            zeros += 8;
            continue;
        }
        const unsigned leading = unsigned(std::countr_zero(byte));
        if (zeros + leading >= 11) {
            return ptrdiff_t(index * 8 + leading + 1);
        }
        zeros = unsigned(std::countl_zero(uint8_t(byte)));
    }
    return -1;
}

int PixelAt(const uint8_t* row, int32_t x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

void EndChangeList(int32_t* changes, int32_t count, int32_t width)
{
    std::fill(changes + count, changes + count + CHANGE_SENTINELS, width);
}

// Draws a row from its changing elements, 64 pixels at a time: each change flips the bit of
// its pixel, and a running exclusive or over the word (carried on from the word before)
// turns the flips into runs. A word without changes is the colour the word before ended in,
// and so are the words after it up to the next change. The entry after the last change is
// overwritten with a stop value.
void RenderChanges(int32_t* changes, int32_t count, int32_t width, uint8_t* row)
{
    changes[count] = INT32_MAX;
    const int32_t rowBytes = (width + 7) / 8;
    uint64_t word = 0; // pixel 0 of the word in the most significant bit
    ptrdiff_t i = 0;
    for (int32_t at = 0; at < rowBytes; at += 8) {
        const int32_t wordEnd = (at + 8) * 8;
        if (changes[i] < wordEnd) {
            uint64_t flips = 0;
            do {
                flips ^= uint64_t(1) << (63 - (changes[i] & 63));
            } while (changes[++i] < wordEnd);
            for (unsigned shift = 1; shift < 64; shift *= 2) {
                flips ^= flips >> shift;
            }
            word = flips ^ (0 - (word & 1)); // all ones when the pixel before was black
        } else {
            word = 0 - (word & 1);
            // Whole words of this colour up to the word that holds the next change, at once.
            const int32_t fillEnd = std::min(rowBytes & ~7, (changes[i] >> 6) * 8);
            if (fillEnd > at + 8) {
                std::memset(row + at, int(word & 0xFF), size_t(fillEnd - at));
                at = fillEnd - 8;
                continue;
            }
        }
        if (at + 8 <= rowBytes) [[likely]] {
            uint64_t bytes = word;
            if constexpr (std::endian::native == std::endian::little) {
                bytes = __builtin_bswap64(bytes);
            }
            std::memcpy(row + at, &bytes, 8);
        } else {
            uint64_t bytes = word;
            for (int32_t index = at; index < rowBytes; ++index, bytes <<= 8) {
                row[index] = uint8_t(bytes >> 56);
            }
        }
    }
    if (width & 7) {
        row[rowBytes - 1] &= uint8_t(0xFF << (8 - (width & 7)));
    }
}

// Decodes the codes of one row into its changing elements: ascending positions below the
// width where the colour changes, starting white.
class RowDecoder
{
public:
    RowDecoder(BitReader& reader, int32_t width, int32_t* changes)
        : reader(reader), width(width), changes(changes), white(WhiteRunTable()), black(BlackRunTable()),
          whiteShort(WhiteRunShortTable()), blackShort(BlackRunShortTable())
    {
    }

    // Makeup codes and one terminating code of the given colour; -1 on a bad code or a
    // run past `room` pixels.
    template <int Colour>
    int32_t Run(int32_t room)
    {
        int32_t run = 0;
        for (;;) {
            const uint32_t next = reader.Peek();
            const CodeEntry* found = Colour ? &blackShort[next & ((1u << BLACK_SHORT_TABLE_BITS) - 1)]
                                            : &whiteShort[next & ((1u << WHITE_SHORT_TABLE_BITS) - 1)];
            if (found->length == 0) {
                found = Colour ? &black[next & ((1u << BLACK_TABLE_BITS) - 1)]
                               : &white[next & ((1u << WHITE_TABLE_BITS) - 1)];
                if (found->kind != CodeKind::Terminating && found->kind != CodeKind::Makeup) {
                    return -1;
                }
            }
            const CodeEntry& entry = *found;
            reader.Skip(entry.length);
            run += entry.value;
            if (run > room) {
                return -1;
            }
            if (entry.kind == CodeKind::Terminating) {
                return run;
            }
        }
    }

    int32_t Run(int colour, int32_t room) { return colour ? Run<1>(room) : Run<0>(room); }

    bool OneDimensional()
    {
        const RunPairEntry* pairs = WhiteBlackRunPairTable();
        int32_t a0 = 0;
        while (a0 < width) {
            // Short white and black runs together in one lookup, when they end inside the row;
            // as many such pairs as the bits of one Peek hold.
            constexpr int PAIRS_PER_PEEK = int(PEEK_BITS) / RUN_PAIR_TABLE_BITS;
            reader.Peek();
            int pairsRead = 0;
            for (; pairsRead < PAIRS_PER_PEEK; ++pairsRead) {
                const RunPairEntry& pair = pairs[reader.Bits() & ((1u << RUN_PAIR_TABLE_BITS) - 1)];
                if (pair.length == 0 || a0 + pair.total >= width) {
                    break;
                }
                // Neither run is empty, so both changes lie right of the last one.
                reader.Skip(pair.length);
                changes[count] = a0 + pair.first;
                a0 += pair.total;
                changes[count + 1] = a0;
                count += 2;
            }
            if (pairsRead == PAIRS_PER_PEEK) {
                continue;
            }
            const int32_t whiteRun = Run<0>(width - a0);
            if (whiteRun < 0) {
                return false;
            }
            a0 += whiteRun;
            AddChange(a0);
            if (a0 == width) {
                break;
            }
            const int32_t blackRun = Run<1>(width - a0);
            if (blackRun < 0) {
                return false;
            }
            a0 += blackRun;
            AddChange(a0);
        }
        return true;
    }

    // `reference` is the reference row's list of changing elements with its sentinels. Its
    // even entries are changes to black, so b1 (the first change right of a0 whose colour is
    // the opposite of a0's) is sought among the entries of one parity, two at a time, and
    // that parity is the colour of a0.
    bool TwoDimensional(const int32_t* reference)
    {
        const CodeEntry* modes = ModeTable();
        const RunPairEntry* whiteBlackPairs = WhiteBlackRunPairTable();
        const RunPairEntry* blackWhitePairs = BlackWhiteRunPairTable();
        int32_t a0 = -1;
        ptrdiff_t b1 = 0; // index of b1 in `reference`: even while the colour is white
        while (a0 < width) {
            // A mode code takes at most MODE_TABLE_BITS bits: one Peek serves many.
            if (reader.Available() < unsigned(MODE_TABLE_BITS)) {
                reader.Peek();
            }
            const CodeEntry& entry = modes[reader.Bits() & ((1u << MODE_TABLE_BITS) - 1)];
            reader.Skip(entry.length); // 0 for an invalid code or an EOL, which end the row below
            // b1 lies right of a0: one step is the common case, more follow horizontal modes.
            b1 += reference[b1] <= a0 ? 2 : 0;
            while (reference[b1] <= a0) [[unlikely]] {
                b1 += 2;
            }
            if (entry.kind == CodeKind::Vertical || entry.kind == CodeKind::Pass) [[likely]] {
                // Both without a branch on which: a vertical mode moves a0 to a1 = b1 + offset
                // and changes the colour; a pass moves a0 to b2 (offset 0) and keeps it.
                const int32_t pass = entry.kind == CodeKind::Pass;
                const int32_t a1 = reference[b1 + pass] + entry.value;
                if (uint32_t(a1 - a0 - 1) < uint32_t(width - a0 - 1)) [[likely]] { // a0 < a1 < width
                    changes[count] = a1;
                    count += 1 - pass;
                } else if (a1 < std::max(a0, 0) || a1 > width) {
                    return false;
                } else if (!pass) {
                    AddChange(a1);
                }
                a0 = a1;
                // A pass keeps the colour and b1's parity. After a vertical mode b1 has the
                // other parity: the entry before b1 lies left of the new a0 unless a1 is left
                // of b1 (entries before that one always do); before entry 0 comes entry 1.
                const int32_t step = 1 + pass + 2 * (entry.value >> 31); // 2, 1 or -1
                b1 = std::abs(b1 + step);
            } else if (entry.kind == CodeKind::Horizontal) {
                const int32_t start = std::max(a0, 0);
                const int colour = b1 & 1;
                const RunPairEntry& pair =
                    (colour ? blackWhitePairs : whiteBlackPairs)[reader.Peek() & ((1u << RUN_PAIR_TABLE_BITS) - 1)];
                int32_t first = pair.first;
                int32_t second = pair.second;
                if (pair.length != 0) {
                    reader.Skip(pair.length);
                    if (start + pair.total > width) {
                        return false;
                    }
                    if (start + pair.total < width) [[likely]] {
                        // Neither run is empty, so both changes lie right of the last one
                        // (which is never right of a0).
                        changes[count] = start + first;
                        a0 = start + pair.total;
                        changes[count + 1] = a0;
                        count += 2;
                        continue;
                    }
                } else {
                    first = Run(colour, width - start);
                    if (first < 0) {
                        return false;
                    }
                    second = Run(colour ^ 1, width - start - first);
                    if (second < 0) {
                        return false;
                    }
                }
                AddChange(start + first);
                a0 = start + first + second;
                AddChange(a0);
            } else {
                return false;
            }
        }
        return true;
    }

    int32_t Count() const { return int32_t(count); }

private:
    // A change where the last one was (a run of 0) cancels it; the row's end is no change.
    void AddChange(int32_t at)
    {
        if (at >= width) {
            return;
        }
        if (count > 0 && changes[count - 1] == at) {
            --count;
        } else {
            changes[count++] = at;
        }
    }

    BitReader& reader;
    int32_t width;
    int32_t* changes;
    ptrdiff_t count = 0; // indices are pointer-wide, which spares the loops a widening per access
    const CodeEntry* white;
    const CodeEntry* black;
    const CodeEntry* whiteShort;
    const CodeEntry* blackShort;
};

void StorePosition(CcittInput& input, const uint8_t* base, size_t bitPosition)
{
    input.position = base + bitPosition / 8;
    if (input.bitState) {
        input.bitState[0] = uint8_t(bitPosition % 8);
        input.bitState[1] = 0;
    }
}

// Counts codes of `length` bits equal to `pattern` that follow each other.
int16_t CountRepeats(BitReader& reader, uint32_t pattern, unsigned length)
{
    int16_t count = 0;
    const uint32_t mask = (1u << length) - 1;
    while (count < 0x7FFE && reader.Available() >= length && (reader.Peek() & mask) == pattern) {
        reader.Skip(length);
        ++count;
    }
    return count;
}

int16_t DecodeUncompressed(uint16_t width, CcittInput& input, uint8_t* current)
{
    const size_t rowBytes = (size_t(width) + 7) / 8;
    const size_t available = size_t(input.end - input.position);
    const size_t copied = std::min(rowBytes, available);
    CopyShort(current, input.position, copied);
    if (copied < rowBytes) {
        std::memset(current + copied, 0, rowBytes - copied);
    }
    input.position += copied;
    return 1;
}

} // namespace

// 64 pixels at a time: a pixel differs from the one before it where the word and the word
// shifted by one pixel (with the last pixel of the word before) differ.
void CollectChanges(const uint8_t* row, int32_t width, int32_t* changes)
{
    const int32_t rowBytes = (width + 7) / 8;
    int32_t count = 0;
    uint64_t before = 0; // the last pixel of the word before, white before the row
    for (int32_t at = 0; at < rowBytes; at += 8) {
        uint64_t word = 0; // pixel at * 8 in the most significant bit
        if (at + 8 <= rowBytes) [[likely]] {
            std::memcpy(&word, row + at, 8);
            if constexpr (std::endian::native == std::endian::little) {
                word = __builtin_bswap64(word);
            }
        } else {
            for (int32_t index = at; index < rowBytes; ++index) {
                word |= uint64_t(row[index]) << (56 - 8 * (index - at));
            }
        }
        uint64_t flips = word ^ ((word >> 1) | (before << 63));
        before = word & 1;
        const int32_t first = at * 8;
        if (width - first < 64) {
            flips &= ~uint64_t(0) << (64 - (width - first)); // no change past the row
        }
        while (flips) {
            const int leading = std::countl_zero(flips);
            changes[count++] = first + leading;
            flips ^= (uint64_t(1) << 63) >> leading;
        }
    }
    EndChangeList(changes, count, width);
}

uint8_t CcittModeForCompression(int32_t compression)
{
    static constexpr uint8_t MODES[] = {CCITT_UNCOMPRESSED, CCITT_MH, CCITT_T4_1D, CCITT_T4_2D, CCITT_T6};
    return compression >= 0 && compression < 5 ? MODES[compression] : uint8_t(CCITT_UNCOMPRESSED);
}

void CcittRowChanges::Reset(int32_t width)
{
    reference.resize(size_t(width) + CHANGE_SENTINELS);
    current.resize(size_t(width) + CHANGE_SENTINELS);
    EndChangeList(reference.data(), 0, width);
}

namespace {

// Decodes the row whose codes start at `rowStart`; true when it came out exactly `width`
// pixels long. The row becomes the reference of the next one.
bool DecodeRowCodes(bool twoDimensional, int32_t width, BitReader& reader, uint8_t* current,
                    const uint8_t* reference, CcittRowChanges* changes)
{
    CcittRowChanges own;
    CcittRowChanges& lists = changes ? *changes : own;
    if (!changes) {
        own.Reset(width);
        if (twoDimensional) {
            CollectChanges(reference, width, own.reference.data());
        }
    }
    RowDecoder decoder(reader, width, lists.current.data());
    if (!(twoDimensional ? decoder.TwoDimensional(lists.reference.data()) : decoder.OneDimensional()) ||
        reader.Overran()) {
        return false;
    }
    RenderChanges(lists.current.data(), decoder.Count(), width, current);
    EndChangeList(lists.current.data(), decoder.Count(), width);
    std::swap(lists.current, lists.reference);
    return true;
}

// One row of coded data (any mode but uncompressed) that starts before the end of the input:
// EOL and tag handling, then the codes. The row is drawn only when the status is 1.
int16_t DecodeCodedRow(uint8_t mode, uint16_t width, CcittInput& input, uint8_t* current, const uint8_t* reference,
                       CcittRowChanges* changes)
{
    const uint8_t* base = input.position;
    const size_t startBit = input.bitState ? (input.bitState[0] & 7) : 0;

    size_t rowStart = startBit;
    bool twoDimensional = false;
    if (mode & 4) {
        size_t searchFrom = startBit;
        for (;;) {
            const ptrdiff_t afterEol = FindEol(base, input.end, searchFrom, EOL_SEARCH_LIMIT);
            if (afterEol < 0) {
                return 0;
            }
            BitReader reader(base, input.end, size_t(afterEol));
            unsigned tagBits = 0;
            if (mode == CCITT_T4_2D) {
                tagBits = 1;
                twoDimensional = (reader.Peek() & 1) == 0;
                if (twoDimensional) {
                    rowStart = size_t(afterEol) + tagBits;
                    break;
                }
                reader.Skip(1);
            }
            if ((reader.Peek() & 0xFF) != 0) {
                rowStart = size_t(afterEol) + tagBits;
                break;
            }
            const int16_t repeats = tagBits ? CountRepeats(reader, EOL_TAG1_BITS, 13) : CountRepeats(reader, EOL_BITS, 12);
            if (repeats > 0) {
                StorePosition(input, base, reader.Position());
                return int16_t(repeats + 1);
            }
            searchFrom = size_t(afterEol) + tagBits; // the 0 bits were fill
        }
    } else if (mode == CCITT_T6) {
        twoDimensional = true;
        BitReader reader(base, input.end, startBit);
        if ((reader.Peek() & 0xFFF) == EOL_BITS) {
            // Rows carry no EOL: EOL codes here are the EOFB that ends the page.
            const int16_t eols = CountRepeats(reader, EOL_BITS, 12);
            if (eols < 2) {
                return 0;
            }
            StorePosition(input, base, reader.Position());
            return eols;
        }
    }

    BitReader reader(base, input.end, rowStart);
    if (!DecodeRowCodes(twoDimensional, width, reader, current, reference, changes)) {
        StorePosition(input, base, rowStart);
        return 0;
    }
    size_t end = reader.Position();
    if (mode == CCITT_MH) {
        end = (end + 7) & ~size_t(7);
    }
    StorePosition(input, base, end);
    return 1;
}


} // namespace

int16_t DecodeCcittRow(uint8_t mode, uint16_t width, CcittInput& input, uint8_t* current, const uint8_t* reference,
                       CcittRowChanges* changes)
{
    if (mode == CCITT_UNCOMPRESSED) {
        return DecodeUncompressed(width, input, current);
    }
    if (input.position >= input.end) {
        return 0;
    }
    // Whatever fails to give a row leaves a white row, and a white reference for the next.
    const int16_t status = DecodeCodedRow(mode, width, input, current, reference, changes);
    if (status != 1) {
        std::memset(current, 0, (size_t(width) + 7) / 8);
        if (changes) {
            EndChangeList(changes->reference.data(), 0, width);
        }
    }
    return status;
}

int16_t ResynchroniseCcitt(uint8_t mode, uint16_t limit, CcittInput& input)
{
    if (mode & 4) {
        const ptrdiff_t afterEol = FindEol(input.position, input.end, 0, limit);
        if (afterEol < 0) {
            return 0;
        }
        StorePosition(input, input.position, size_t(afterEol) - 12);
        return 1;
    }
    if (mode == CCITT_MH && input.bitState && input.bitState[0] != 0) {
        StorePosition(input, input.position, 8);
    }
    return 1;
}

int32_t FindColour(const uint8_t* row, int32_t from, int colour, int32_t width)
{
    if (from >= width) {
        return width;
    }
    const int32_t rowBytes = (width + 7) / 8;
    const uint8_t flip = colour ? 0x00 : 0xFF;
    int32_t index = from >> 3;
    const unsigned head = unsigned(row[index] ^ flip) & (0xFFu >> (from & 7));
    if (head) {
        return std::min(index * 8 + std::countl_zero(uint8_t(head)), width);
    }
    ++index;
    const uint64_t flipWord = colour ? 0 : ~uint64_t(0);
    for (; index + 8 <= rowBytes; index += 8) {
        uint64_t word;
        std::memcpy(&word, row + index, 8);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word);
        }
        word ^= flipWord;
        if (word) {
            return std::min(index * 8 + std::countl_zero(word), width);
        }
    }
    for (; index < rowBytes; ++index) {
        const uint8_t byte = uint8_t(row[index] ^ flip);
        if (byte) {
            return std::min(index * 8 + std::countl_zero(byte), width);
        }
    }
    return width;
}

int32_t FindB1(const uint8_t* reference, int32_t a0, int colour, int32_t width)
{
    if (a0 >= width) {
        return width;
    }
    const int here = a0 < 0 ? 0 : PixelAt(reference, a0);
    const int32_t change = FindColour(reference, a0 + 1, here ^ 1, width);
    if (here == colour || change >= width) {
        return change;
    }
    return FindColour(reference, change + 1, here, width);
}

void FindB1B2(const uint8_t* reference, int32_t a0, int colour, int32_t width, int32_t& b1, int32_t& b2)
{
    b1 = FindB1(reference, a0, colour, width);
    b2 = b1 >= width ? width : FindColour(reference, b1 + 1, colour, width);
}
