// Identification of picture files: LIBResolveFileType and LIBGetFileLength.
#include "FileIdentify.h"

#include <climits>
#include <cstring>

#include "FileRef.h"
#include "TiffHeader.h"
#include "lumetra.h"

namespace {

constexpr uint16_t TIFF_TAG_COMPRESSION = 259;
constexpr uint16_t TIFF_TAG_STRIP_OFFSETS = 273;
constexpr uint16_t TIFF_MAX_IDENTIFY_ENTRIES = 40;
constexpr int32_t TIFF_ENTRY_SIZE = 12;

// The first directory has at most 40 entries, one of them Compression or StripOffsets. Numbers
// are read in the byte order that the file's first two bytes name.
bool PassesTiffTest(FileReader& file)
{
    uint8_t header[8];
    uint8_t count[2];
    if (!file.ReadAt(0, header, sizeof header))
        return false;
    const TiffByteOrder order = TiffByteOrder::Of(header);
    if (!file.ReadAt(order.U32(header + 4), count, sizeof count))
        return false;
    uint16_t entries = order.U16(count);
    if (entries > TIFF_MAX_IDENTIFY_ENTRIES)
        return false;
    // The test passes as soon as either tag appears; an empty directory or a short read fails it.
    for (uint16_t i = 0; i < entries; ++i) {
        uint8_t entry[TIFF_ENTRY_SIZE];
        // Entries are read in sequence from where ReadAt left the file position, just after the
        // two-byte count, so each read takes the next 12-byte entry.
        if (file.Read(entry, TIFF_ENTRY_SIZE) != TIFF_ENTRY_SIZE)
            return false;
        uint16_t tag = order.U16(entry);
        if (tag == TIFF_TAG_COMPRESSION || tag == TIFF_TAG_STRIP_OFFSETS)
            return true;
    }
    return false;
}

// The first 32 bytes, as 16 little-endian words, combine to 0 by exclusive or.
bool PassesLinsTest(FileReader& file)
{
    uint8_t header[32];
    if (!file.ReadAt(0, header, sizeof header))
        return false;
    uint16_t sum = 0;
    // Each pair of bytes is folded in as one little-endian word, so a header whose words cancel
    // out gives 0.
    for (int i = 0; i < 32; i += 2)
        sum ^= ReadLe16(header + i);
    return sum == 0;
}

bool StartsWith(const uint8_t* bytes, const char* text)
{
    // Only strlen(text) bytes are compared; the four-byte tag at head + 8 still lies inside the
    // 12-byte head.
    return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

}

int32_t IdentifyFile(FileReader& file)
{
    // Zeroed so that a file shorter than 12 bytes is still tested against zeros: Read fails only
    // below 0, not on a short count.
    uint8_t head[12] = {};
    if (file.Seek(0) != 0 || file.Read(head, sizeof head) < 0)
        return FT_UNKNOWN;
    switch (head[0]) {
    case 10:
        return head[2] == 1 && head[3] == 1 ? FT_PCX : FT_UNKNOWN;
    case 177:
        return head[1] == 104 && head[2] == 222 && head[3] == 58 ? FT_DCX : FT_UNKNOWN;
    case 'I':
    case 'M':
        // Both byte-order bytes must match before the directory is read.
        return head[1] == head[0] && PassesTiffTest(file) ? FT_TIFF : FT_UNKNOWN;
    case 'L':
        return StartsWith(head, "LinS") && PassesLinsTest(file) ? FT_LINS : FT_UNKNOWN;
    case 'R':
        return StartsWith(head, "RIFF") && StartsWith(head + 8, "WAVE") ? FT_WAVE : FT_UNKNOWN;
    default:
        return FT_UNKNOWN;
    }
}

int32_t LIBResolveFileType(FileRef file)
{
    FileReader reader(file);
    // An unopenable file gives LIB_ERR_OPEN, kept apart from an opened file of unknown type.
    if (!reader.IsOpen())
        return LIB_ERR_OPEN;
    return IdentifyFile(reader);
}

int32_t LIBGetFileLength(const char* path)
{
    if (!path || !*path)
        return 0;
    FileReader reader(reinterpret_cast<FileRef>(path));
    int64_t length = reader.IsOpen() ? reader.Length() : -1;
    // A failed open, a length of -1 or one above INT32_MAX all give 0, as an empty file does.
    return length >= 0 && length <= INT32_MAX ? int32_t(length) : 0;
}
