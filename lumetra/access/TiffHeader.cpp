// TIFF page directories: the tags that describe a bilevel page and where its strips lie.
#include "TiffHeader.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int32_t ENTRY_SIZE = 12;

enum : uint16_t
{
    TAG_IMAGE_WIDTH = 256,
    TAG_IMAGE_LENGTH = 257,
    TAG_BITS_PER_SAMPLE = 258,
    TAG_COMPRESSION = 259,
    TAG_PHOTOMETRIC = 262,
    TAG_FILL_ORDER = 266,
    TAG_STRIP_OFFSETS = 273,
    TAG_SAMPLES_PER_PIXEL = 277,
    TAG_ROWS_PER_STRIP = 278,
    TAG_STRIP_BYTE_COUNTS = 279,
    TAG_X_RESOLUTION = 282,
    TAG_Y_RESOLUTION = 283,
    TAG_T4_OPTIONS = 292,
};

enum : uint16_t
{
    TYPE_SHORT = 3,
    TYPE_LONG = 4,
};

struct TiffEntry
{
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint8_t field[4] = {}; // the value itself, or the offset of the values
    TiffByteOrder order;
    // The first value when it lies in the field; a SHORT fills the field's first half.
    uint32_t Value() const { return type == TYPE_SHORT && count <= 2 ? order.U16(field) : Offset(); }
    // Where the values lie when they do not fit the field.
    uint32_t Offset() const { return order.U32(field); }
};

TiffEntry ParseEntry(const uint8_t* bytes, TiffByteOrder order)
{
    TiffEntry entry;
    entry.order = order;
    entry.tag = order.U16(bytes);
    entry.type = order.U16(bytes + 2);
    entry.count = order.U32(bytes + 4);
    std::copy(bytes + 8, bytes + 12, entry.field);
    return entry;
}

// The SHORT or LONG values of an entry, from its field when they fit there, else from the
// file; false when they do not lie within the file.
bool ReadValues(FileReader& file, int64_t fileLength, const TiffEntry& entry, std::vector<uint32_t>& values)
{
    const int64_t size = entry.type == TYPE_SHORT ? 2 : 4;
    const int64_t bytes = size * entry.count;
    std::vector<uint8_t> raw;
    if (bytes <= 4) {
        raw.assign(entry.field, entry.field + bytes);
    } else {
        if (entry.Offset() + bytes > fileLength || bytes > INT32_MAX) {
            return false;
        }
        raw.resize(size_t(bytes));
        if (!file.ReadAt(entry.Offset(), raw.data(), int32_t(bytes))) {
            return false;
        }
    }
    values.resize(entry.count);
    for (uint32_t i = 0; i < entry.count; ++i) {
        values[i] = size == 2 ? entry.order.U16(&raw[i * 2]) : entry.order.U32(&raw[i * 4]);
    }
    return true;
}

int32_t ReadResolution(FileReader& file, const TiffEntry& entry)
{
    uint8_t rational[8];
    if (!file.ReadAt(entry.Offset(), rational, 8)) {
        return 0;
    }
    const uint32_t numerator = entry.order.U32(rational);
    const uint32_t denominator = entry.order.U32(rational + 4);
    return int32_t(denominator >= 2 ? numerator / denominator : numerator);
}

int32_t CompressionOf(uint32_t tiffCompression, int32_t current)
{
    switch (tiffCompression) {
    case 1:
        return CMP_NONE;
    case 2:
        return CMP_MH;
    case 3:
        return CMP_T4_1D;
    case 4:
        return CMP_T6;
    case 32773:
        return CMP_PACKBITS;
    default:
        return current;
    }
}

// The offsets of the directories walked so far, in an open-addressed table: a constant cost
// per directory, however long the chain.
class VisitedDirectories
{
public:
    // False when the offset was visited before.
    bool Visit(int64_t offset)
    {
        if ((used + 1) * 2 > slots.size()) {
            Grow();
        }
        for (size_t i = Slot(offset);; i = (i + 1) & (slots.size() - 1)) {
            if (slots[i] == offset) {
                return false;
            }
            if (slots[i] == EMPTY) {
                slots[i] = offset;
                ++used;
                return true;
            }
        }
    }

private:
    static constexpr int64_t EMPTY = -1;

    size_t Slot(int64_t offset) const
    {
        return size_t((uint64_t(offset) * 0x9E3779B97F4A7C15u) >> 32) & (slots.size() - 1);
    }

    void Grow()
    {
        std::vector<int64_t> old(slots.size() * 2, EMPTY);
        old.swap(slots);
        used = 0;
        for (int64_t offset : old) {
            if (offset != EMPTY) {
                Visit(offset);
            }
        }
    }

    std::vector<int64_t> slots = std::vector<int64_t>(16, EMPTY);
    size_t used = 0;
};

// Whether the value names a coding that the loader decodes.
bool IsDecodedCoding(uint32_t tiffCompression)
{
    return tiffCompression == 1 || tiffCompression == 2 || tiffCompression == 3 || tiffCompression == 4 ||
           tiffCompression == 32773;
}

// The entries of the directory of `page` and the file's byte order, or false when the chain
// ends before the page. A chain that comes back to a directory already visited ends there.
bool ReadDirectory(FileReader& file, int64_t fileLength, int32_t page, std::vector<uint8_t>& entries,
                   TiffByteOrder& order)
{
    uint8_t bytes[8];
    if (!file.ReadAt(0, bytes, 8)) {
        return false;
    }
    order = TiffByteOrder::Of(bytes);
    int64_t directory = order.U32(bytes + 4);
    VisitedDirectories visited;
    for (int32_t i = 0;; ++i) {
        if (!visited.Visit(directory)) {
            return false;
        }
        if (!file.ReadAt(directory, bytes, 2)) {
            return false;
        }
        const int64_t count = order.U16(bytes);
        if (i == page) {
            if (directory + 2 + count * ENTRY_SIZE > fileLength) {
                return false;
            }
            entries.resize(size_t(count * ENTRY_SIZE));
            return file.ReadAt(directory + 2, entries.data(), int32_t(entries.size()));
        }
        if (!file.ReadAt(directory + 2 + count * ENTRY_SIZE, bytes, 4)) {
            return false;
        }
        directory = order.U32(bytes);
        if (directory == 0 || directory > fileLength) {
            return false;
        }
    }
}

// Each strip's bytes: its offset and byte count when there are as many counts as offsets,
// else up to the next strip (or the end of the file). Clamped to the file.
std::vector<DataSegment> Segments(const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts,
                                  int64_t fileLength)
{
    std::vector<DataSegment> segments;
    segments.reserve(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int64_t start = std::min<int64_t>(offsets[i], fileLength);
        int64_t end = fileLength;
        if (counts.size() == offsets.size()) {
            end = start + counts[i];
        } else if (i + 1 < offsets.size() && offsets[i + 1] > offsets[i]) {
            end = offsets[i + 1];
        }
        end = std::clamp<int64_t>(end, start, fileLength);
        segments.push_back({uint32_t(start), uint32_t(end)});
    }
    return segments;
}

// Splits the strips among the planes: several planes with one strip each (or one strip in
// all) are stored one after another; one plane, or strips that do not divide among the
// planes, are read as one stream.
int32_t PlaceStrips(FileReader& file, int64_t fileLength, const PictureMetric& metric, const TiffEntry& offsetsEntry,
                    const TiffEntry& countsEntry, PageReadState& state)
{
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> counts;
    if (offsetsEntry.count == 0 || !ReadValues(file, fileLength, offsetsEntry, offsets)) {
        return LIB_ERR_PAGE;
    }
    if (countsEntry.count != 0 && !ReadValues(file, fileLength, countsEntry, counts)) {
        return LIB_ERR_PAGE;
    }
    const uint32_t planes = uint32_t(std::max(metric.planes, 1));
    if (planes > 1 && offsets.size() == 1) {
        // One strip for all planes: its offset holds a table of one offset per plane.
        TiffEntry table = offsetsEntry;
        table.type = TYPE_LONG;
        table.count = planes;
        if (!ReadValues(file, fileLength, table, offsets)) {
            return LIB_ERR_PAGE;
        }
        counts.clear();
    }
    const std::vector<DataSegment> segments = Segments(offsets, counts, fileLength);
    state.planeData.clear();
    if (planes > 1 && segments.size() % planes == 0) {
        const size_t perPlane = segments.size() / planes;
        for (size_t plane = 0; plane < planes; ++plane) {
            state.planeData.emplace_back(segments.begin() + long(plane * perPlane),
                                         segments.begin() + long((plane + 1) * perPlane));
        }
    } else {
        state.planeData.push_back(segments);
    }
    return 0;
}

} // namespace

int32_t ReadTiffPage(FileReader& file, int64_t fileLength, int32_t page, PictureMetric& metric, PageReadState& state)
{
    std::vector<uint8_t> entries;
    TiffByteOrder order;
    if (!ReadDirectory(file, fileLength, page, entries, order)) {
        return LIB_ERR_PAGE;
    }
    TiffEntry offsets;
    TiffEntry counts;
    bool fillOrderReversed = false;
    for (size_t at = 0; at < entries.size(); at += ENTRY_SIZE) {
        const TiffEntry entry = ParseEntry(&entries[at], order);
        const uint32_t value = entry.Value();
        switch (entry.tag) {
        case TAG_IMAGE_WIDTH:
            metric.width = int32_t(value);
            break;
        case TAG_IMAGE_LENGTH:
            metric.height = int32_t(value);
            break;
        case TAG_BITS_PER_SAMPLE:
            if (entry.count == 1) {
                metric.bitsPerPixel = int32_t(value);
            } else {
                std::vector<uint32_t> bits;
                if (ReadValues(file, fileLength, entry, bits) && bits.size() >= 2) {
                    metric.bitsPerPixel = int32_t(bits[1] * entry.count);
                }
            }
            break;
        case TAG_COMPRESSION:
            metric.compression = CompressionOf(value, metric.compression);
            state.codingDecoded = IsDecodedCoding(value);
            break;
        case TAG_PHOTOMETRIC:
            metric.whiteIsOne = value == 1 ? 1 : 0;
            break;
        case TAG_FILL_ORDER:
            fillOrderReversed = value == 2;
            break;
        case TAG_STRIP_OFFSETS:
            offsets = entry;
            break;
        case TAG_SAMPLES_PER_PIXEL:
            metric.planes = int32_t(value);
            break;
        case TAG_ROWS_PER_STRIP:
            state.rowsPerStrip = value;
            break;
        case TAG_STRIP_BYTE_COUNTS:
            counts = entry;
            break;
        case TAG_X_RESOLUTION:
            metric.xDpi = ReadResolution(file, entry);
            break;
        case TAG_Y_RESOLUTION:
            metric.yDpi = ReadResolution(file, entry);
            break;
        case TAG_T4_OPTIONS:
            if (metric.compression == CMP_T4_1D && (value & 1)) {
                metric.compression = CMP_T4_2D;
            }
            break;
        default:
            break;
        }
    }
    // The CCITT decoder takes each byte from its least significant bit: fill order 1 (the
    // default) is reversed for it, fill order 2 taken as stored.
    const bool ccitt = metric.compression != CMP_NONE && metric.compression != CMP_PACKBITS;
    state.reverseBits = ccitt ? !fillOrderReversed : fillOrderReversed;
    return PlaceStrips(file, fileLength, metric, offsets, counts, state);
}
