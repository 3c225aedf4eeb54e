// The TIFF path of LIBSaveImage: one page with its own directory, in a new file or appended
// to the directory chain of an existing little-endian file.
#include "SaveTiff.h"

#include <algorithm>
#include <set>
#include <vector>

#include "CcittEncoder.h"
#include "RowCoders.h"
#include "access/CcittDecoder.h"
#include "access/FileRef.h"

namespace {

// Each page's block: the directory with room for 30 entries, then a value area, then the
// image data.
constexpr uint32_t DIRECTORY_ENTRIES_RESERVED = 30;
constexpr uint32_t VALUE_AREA_AT = 2 + 12 * DIRECTORY_ENTRIES_RESERVED + 4; // 366 from the block's start
constexpr uint32_t VALUE_AREA_SIZE = 128;
constexpr uint32_t DATA_AT = VALUE_AREA_AT + VALUE_AREA_SIZE;                   // 494

enum : uint16_t
{
    TYPE_SHORT = 3,
    TYPE_LONG = 4,
    TYPE_RATIONAL = 5,
};

constexpr uint16_t TAG_STRIP_OFFSETS = 273;
constexpr uint16_t TAG_STRIP_BYTE_COUNTS = 279;
constexpr uint16_t TAG_T4_OPTIONS = 292;

struct TiffEntry
{
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value; // a RATIONAL's numerator; its denominator is 1
};

// How each `compression` is stored.
struct TiffCoding
{
    uint16_t compression;
    uint16_t fillOrder;
    bool t4Options;
};

TiffCoding CodingOf(int32_t compression)
{
    switch (compression) {
    case CMP_MH:
        return {2, 1, false};
    case CMP_T4_1D:
    case CMP_T4_2D:
        return {3, 2, true};
    case 4: // T.6 (Group 4)
        return {4, 1, false};
    case CMP_PACKBITS:
        return {32773, 1, false};
    default:
        return {1, 1, false};
    }
}

// Where a page's strips are: one strip per plane. With one plane the entries hold its offset
// and byte count; with more they hold the offsets of two tables at the start of the data,
// one offset and one byte count per plane (the planes stored one after the other).
struct StripPlaces
{
    uint32_t offsets;
    uint32_t byteCounts;
};

// The entries of one page, in the order they are written.
std::vector<TiffEntry> SaveTagTemplate(const SaveJob& job, const StripPlaces& strips)
{
    const PictureMetric& target = job.target;
    const TiffCoding coding = CodingOf(target.compression);
    std::vector<TiffEntry> entries = {
        {255, TYPE_SHORT, 1, 1},
        {256, TYPE_SHORT, 1, uint32_t(job.Width())},
        {257, TYPE_SHORT, 1, uint32_t(job.Height())},
        {258, TYPE_SHORT, 1, 1},
        {259, TYPE_SHORT, 1, coding.compression},
        {262, TYPE_SHORT, 1, target.whiteIsOne ? 1u : 0u},
        {263, TYPE_SHORT, 1, 1},
        {264, TYPE_SHORT, 1, 1},
        {265, TYPE_SHORT, 1, 1},
        {266, TYPE_SHORT, 1, coding.fillOrder},
        {TAG_STRIP_OFFSETS, TYPE_LONG, uint32_t(target.planes), strips.offsets},
        {274, TYPE_SHORT, 1, 1},
        {277, TYPE_SHORT, 1, uint32_t(target.planes)},
        {278, TYPE_LONG, 1, uint32_t(job.Height())},
        {TAG_STRIP_BYTE_COUNTS, TYPE_LONG, uint32_t(target.planes), strips.byteCounts},
        {280, TYPE_SHORT, 1, 0},
        {281, TYPE_SHORT, 1, 1},
        {282, TYPE_RATIONAL, 1, uint32_t(target.xDpi)},
        {283, TYPE_RATIONAL, 1, uint32_t(target.yDpi)},
        {284, TYPE_SHORT, 1, target.planes > 1 ? 2u : 1u}, // PlanarConfiguration: planes apart
        {286, TYPE_RATIONAL, 1, 0},
        {287, TYPE_RATIONAL, 1, 0},
    };
    if (coding.t4Options) {
        entries.push_back({TAG_T4_OPTIONS, TYPE_LONG, 1, target.compression == CMP_T4_2D ? 1u : 0u});
    }
    return entries;
}

uint32_t TypeSize(uint16_t type)
{
    return type == TYPE_SHORT ? 2 : type == TYPE_LONG ? 4 : type == TYPE_RATIONAL ? 8 : 1;
}

// The page's directory and value area as they go to the file at `directoryAt`.
std::vector<uint8_t> DirectoryBlock(const std::vector<TiffEntry>& entries, uint32_t directoryAt)
{
    std::vector<uint8_t> bytes(DATA_AT, 0);
    PutLe16(&bytes[0], uint32_t(entries.size()));
    uint32_t nextValue = VALUE_AREA_AT;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TiffEntry& entry = entries[i];
        uint8_t* at = &bytes[2 + 12 * i];
        PutLe16(at, entry.tag);
        PutLe16(at + 2, entry.type);
        PutLe32(at + 4, entry.count);
        const bool stripTable = entry.tag == TAG_STRIP_OFFSETS || entry.tag == TAG_STRIP_BYTE_COUNTS;
        if (entry.count * TypeSize(entry.type) > 4 && !stripTable) {
            PutLe32(&bytes[nextValue], entry.value);
            PutLe32(&bytes[nextValue + 4], 1);
            PutLe32(at + 8, directoryAt + nextValue);
            nextValue += 8;
        } else if (entry.type == TYPE_SHORT) {
            PutLe16(at + 8, entry.value);
        } else {
            PutLe32(at + 8, entry.value);
        }
    }
    return bytes; // the next-directory field after the last entry stays 0
}

// The offset of the field that must point at a directory appended to an existing file: the
// next-directory field of its last directory, or the header's field when it has none.
// -1 for a file that is not a little-endian TIFF or whose chain is broken or loops.
int64_t FindFieldToPatch(const SaveFile& file)
{
    uint8_t header[8] = {};
    if (!file.ReadAt(0, header, 8) || header[0] != 'I' || header[1] != 'I' || ReadLe16(header + 2) != 42) {
        return -1;
    }
    int64_t field = 4;
    uint32_t directory = ReadLe32(header + 4);
    std::set<uint32_t> visited;
    while (directory != 0) {
        uint8_t count[2] = {};
        uint8_t next[4] = {};
        if (!visited.insert(directory).second || !file.ReadAt(directory, count, 2)) {
            return -1;
        }
        field = int64_t(directory) + 2 + 12 * int64_t(ReadLe16(count));
        if (!file.ReadAt(field, next, 4)) {
            return -1;
        }
        directory = ReadLe32(next);
    }
    return field;
}

// The coding mode of row r of a plane.
uint8_t RowMode(int32_t compression, int32_t row, int32_t k)
{
    if (compression == CMP_T4_2D) {
        return (row & k) == 0 ? CCITT_T4_ROW_1D : CCITT_T4_ROW_2D;
    }
    if (compression == 4) {
        return CCITT_T6_ROWS;
    }
    return CcittModeForCompression(compression);
}

// Codes every plane's rows of the rectangle after the directory block (behind the two strip
// tables when there are several planes); returns 0 or a negative code and fills in where the
// strips are.
int32_t EncodeTiffStrips(SaveJob& job, OutputBuffer& out, SaveFile& file, StripPlaces& strips)
{
    const PictureMetric& target = job.target;
    const int32_t compression = target.compression;
    const int32_t k = target.yDpi <= 100 ? 1 : 3;
    const uint16_t width = uint16_t(job.Width());
    const int32_t stripRows = job.source.stripRows;
    const bool runsOn = compression == 4; // T.6 rows are not byte-aligned
    const size_t planes = size_t(target.planes);
    out.SetReverseBits(compression == CMP_MH || compression == 4);
    const int64_t tables = out.FileOffset();
    if (planes > 1) {
        const std::vector<uint8_t> zeros(8 * planes, 0);
        file.Append(zeros.data(), zeros.size());
    }
    for (size_t plane = 0; plane < planes; ++plane) {
        out.Flush();
        const int64_t planeStart = out.FileOffset();
        uint32_t byteCount = 0;
        std::fill(job.reference.begin(), job.reference.end(), 0);
        StripRows rows(job, int32_t(plane), true);
        uint8_t mode = CCITT_UNCOMPRESSED;
        for (int32_t y = target.boundsTop; y < target.boundsBottom; ++y) {
            const int32_t locked = rows.CopyRow(y, job.current.data());
            if (locked < 0) {
                return locked;
            }
            const int32_t row = y - target.boundsTop;
            if (compression == CMP_PACKBITS) {
                byteCount += uint32_t(PackBitsEncodeRow(width, out.Position(), job.current.data()));
            } else {
                mode = RowMode(compression, row, k);
                byteCount += uint32_t(CcittEncodeRow(mode, width, out.Position(), runsOn ? out.BitState() : nullptr,
                                                     job.current.data(), job.reference.data(), 0));
            }
            out.FlushWhenFull();
            job.SwapRows();
            if ((y + 1) % stripRows == 0 || y + 1 == target.boundsBottom) {
                rows.Release();
                job.Report(int64_t(row + 1) * 100 / job.Height());
            }
        }
        if (compression != CMP_PACKBITS) {
            byteCount += uint32_t(CcittEncodeEnd(mode, 2, out.Position(), runsOn ? out.BitState() : nullptr));
        }
        out.Flush();
        if (planes == 1) {
            strips = {uint32_t(planeStart), byteCount};
            break;
        }
        uint8_t field[4];
        PutLe32(field, uint32_t(planeStart));
        file.WriteAt(tables + 4 * int64_t(plane), field, 4);
        PutLe32(field, byteCount);
        file.WriteAt(tables + 4 * int64_t(planes + plane), field, 4);
        strips = {uint32_t(tables), uint32_t(tables + 4 * int64_t(planes))};
    }
    job.Report(100);
    return 0;
}

} // namespace

int32_t SaveTiffPage(SaveJob& job, const char* path, uint8_t* block)
{
    SaveFile file;
    int64_t fieldToPatch = 4;
    if (job.append && file.OpenExisting(path)) {
        fieldToPatch = FindFieldToPatch(file);
        if (fieldToPatch < 0) {
            return file.Finish(LIB_ERR_ARGUMENT);
        }
    } else {
        if ((job.append && SaveFile::Exists(path)) || !file.Create(path)) {
            return LIB_ERR_SAVE_HEADER;
        }
        const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
        file.Append(header, sizeof header);
    }
    if (file.End() % 2 != 0) {
        const uint8_t pad = 0;
        file.Append(&pad, 1); // a directory begins on a word boundary
    }
    const int64_t directoryAt = file.End();
    if (directoryAt + DATA_AT > int64_t(UINT32_MAX)) {
        return file.Finish(LIB_ERR_ARGUMENT);
    }
    const std::vector<uint8_t> reserved(DATA_AT, 0);
    file.Append(reserved.data(), reserved.size());
    OutputBuffer out(block, std::max(MaxCcittRowBytes(job.Width()), MaxByteRowCodeBytes(job.Width())), file);
    StripPlaces strips = {};
    int32_t result = EncodeTiffStrips(job, out, file, strips);
    if (result == 0) {
        const auto entries = SaveTagTemplate(job, strips);
        const std::vector<uint8_t> directory = DirectoryBlock(entries, uint32_t(directoryAt));
        file.WriteAt(directoryAt, directory.data(), directory.size());
        file.Patch32(fieldToPatch, uint32_t(directoryAt));
        if (file.Failed() || file.End() > int64_t(UINT32_MAX)) {
            result = LIB_ERR_SPILL_WRITE;
        }
    }
    return file.Finish(result);
}
