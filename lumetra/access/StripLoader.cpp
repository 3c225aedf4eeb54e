// The strip loader: read buffer, row dispatch by compression, strip write-out and progress.
#include "StripLoader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "CcittDecoder.h"
#include "FileRef.h"
#include "ImageTable.h"
#include "PackBits.h"
#include "PcxRunLength.h"
#include "PictureHeaders.h"
#include "ReverseBits.h"
#include "StripCache.h"

namespace {

constexpr int32_t CCITT_REACH = 2048; // the longest EOL search of the CCITT decoder
constexpr int32_t ROW_BUFFER_SIZE = 512;
constexpr int32_t MAX_CODED_WIDTH = 65535; // row decoders count pixels in 16 bits

// A segment longer than a block is streamed through a larger window of its own, so that it
// takes a few reads instead of one per block.
constexpr int32_t READ_WINDOW_SIZE = 6 * STRIP_BLOCK_SIZE;

// The encoded bytes of one data segment, streamed through one cache block (or the window). A
// row is only started below the refill threshold, so that its codes lie in the buffer.
class ReadBuffer
{
public:
    ReadBuffer(FileReader& file, uint8_t* block, int32_t rowReach, bool reverseBits)
        : file(file), block(block), rowReach(rowReach), reverseBits(reverseBits)
    {
    }

    void Begin(const DataSegment& segment)
    {
        filePosition = segment.start;
        segmentEnd = segment.end;
        capacity = STRIP_BLOCK_SIZE;
        start = block;
        if (segmentEnd - filePosition > STRIP_BLOCK_SIZE) {
            capacity = READ_WINDOW_SIZE;
            window.resize(size_t(capacity) + CACHE_BLOCK_SLACK); // the slack stays zero, as a block's
            start = window.data();
        }
        threshold = start + capacity - std::min(rowReach, capacity);
        position = end = start;
    }

    // Bytes available after reading on from the first unread byte when the threshold is
    // passed (unless the buffer holds the rest of the segment); 0 when the segment is exhausted.
    int32_t Refill()
    {
        if (end != start && (position < threshold || AtSegmentEnd())) {
            return int32_t(end - position);
        }
        filePosition -= end - position;
        const int64_t wanted = std::min<int64_t>(capacity, segmentEnd - filePosition);
        int32_t got = 0;
        if (wanted > 0) {
            got = std::max(file.ReadFrom(filePosition, start, int32_t(wanted)), 0);
        }
        if (reverseBits) {
            ReverseBits(start, size_t(got));
        }
        filePosition += got;
        position = start;
        end = start + got;
        return got;
    }

    bool CanStartRow() const { return position < end && (position < threshold || AtSegmentEnd()); }
    // Drops what is left of the segment: nothing more is decoded from it.
    void SkipRest()
    {
        position = end;
        filePosition = segmentEnd;
    }
    // Whether the buffer holds the last bytes of the segment.
    bool AtSegmentEnd() const { return filePosition >= segmentEnd; }

    const uint8_t* position = nullptr;
    const uint8_t* end = nullptr;

private:
    FileReader& file;
    uint8_t* block;
    int32_t rowReach;
    bool reverseBits;
    std::vector<uint8_t> window;
    uint8_t* start = nullptr;
    int32_t capacity = 0;
    const uint8_t* threshold = nullptr;
    int64_t filePosition = 0;
    int64_t segmentEnd = 0;
};

// The largest number of encoded bytes one row may take: a row must lie in the buffer.
int32_t RowReach(const PictureMetric& metric)
{
    const int32_t bytes = (metric.width + 7) / 8;
    switch (metric.compression) {
    case CMP_NONE:
        return std::max(bytes, CCITT_REACH);
    case CMP_PACKBITS:
        return bytes + (bytes + 127) / 128;
    case CMP_PCX:
    case CMP_DCX:
        return int32_t(std::min<int64_t>(int64_t(metric.lineBits / 8) * 2 * metric.planes, STRIP_BLOCK_SIZE));
    default:
        return CCITT_REACH;
    }
}

// A cache block claimed and locked for the time of a load.
class LentBlock
{
public:
    LentBlock() = default;
    LentBlock(const LentBlock&) = delete;
    LentBlock& operator=(const LentBlock&) = delete;

    bool Claim()
    {
        id = LIBCacheAllocate();
        if (id < 0) {
            return false;
        }
        address = reinterpret_cast<uint8_t*>(LIBLockCacheID(id));
        return address != nullptr && reinterpret_cast<intptr_t>(address) != -1;
    }

    ~LentBlock()
    {
        if (id >= 0) {
            LIBUnlockCacheID(id);
            LIBCacheDeAllocate(id);
        }
    }

    uint8_t* address = nullptr;

private:
    int32_t id = -1;
};

class PageLoader
{
public:
    PageLoader(FileReader& file, int32_t handle, const PictureMetric& metric, const PageReadState& state,
               ProgressProc progress, intptr_t user)
        : file(file), handle(handle), metric(metric), state(state), progress(progress), user(user),
          white(metric.whiteIsOne ? 0xFF : 0x00)
    {
        const size_t rowBuffer = std::max({ROW_BUFFER_SIZE, metric.rowBytes, (metric.lineBits + 7) / 8});
        first.assign(rowBuffer, 0);
        second.assign(rowBuffer, 0);
        current = first.data();
        reference = second.data();
    }

    int32_t Run(uint8_t* readBlock)
    {
        ReadBuffer buffer(file, readBlock, RowReach(metric), state.reverseBits);
        const bool separatePlanes = state.planeData.size() > 1;
        int32_t status = 0;
        for (int32_t plane = 0; plane < metric.planes && status >= 0;) {
            const int32_t wanted = separatePlanes ? 1 : metric.planes - plane;
            const int32_t groupSize = std::min(wanted, FreeCacheBlocks());
            if (groupSize <= 0) {
                return LIB_ERR_CACHE;
            }
            std::vector<LentBlock> blocks(static_cast<size_t>(groupSize));
            for (LentBlock& block : blocks) {
                if (!block.Claim()) {
                    return LIB_ERR_CACHE;
                }
            }
            const size_t dataIndex = separatePlanes ? size_t(plane) : 0;
            const std::vector<DataSegment> none;
            const std::vector<DataSegment>& segments =
                dataIndex < state.planeData.size() ? state.planeData[dataIndex] : none;
            status = LoadGroup(buffer, segments, blocks, plane);
            plane += groupSize;
        }
        return status;
    }

private:
    int32_t LoadGroup(ReadBuffer& buffer, const std::vector<DataSegment>& segments, std::span<LentBlock> blocks,
                      int32_t firstPlane)
    {
        int32_t status = 0;
        int32_t stripsDone = 0;
        int32_t rowsInStrip = 0;
        outputOffset = 0;
        for (const DataSegment& segment : segments) {
            if (status < 0 || stripsDone >= metric.stripCount) {
                break;
            }
            buffer.Begin(segment);
            std::memset(reference, 0, first.size()); // every strip of a TIFF starts afresh
            bitState[0] = bitState[1] = 0;
            changes.Reset(metric.width);
            while (status >= 0 && buffer.Refill() > 0 && stripsDone < metric.stripCount) {
                do {
                    if (DecodeRow(buffer, blocks, firstPlane)) {
                        std::swap(current, reference);
                        ++rowsInStrip;
                    }
                } while (rowsInStrip < metric.stripRows && buffer.CanStartRow());
                if (rowsInStrip == metric.stripRows) {
                    status = WriteStrip(stripsDone, blocks, firstPlane);
                    ++stripsDone;
                    rowsInStrip = 0;
                    outputOffset = 0;
                    if (progress) {
                        progress(user, 0, int32_t(int64_t(stripsDone) * 100 / metric.stripCount));
                    }
                }
            }
        }
        if (status >= 0 && outputOffset != 0 && stripsDone < metric.stripCount) {
            status = WriteStrip(stripsDone, blocks, firstPlane); // the rest of the block is white
        }
        return status;
    }

    // Decodes one row of every plane of the group at the output offset, filling all of its
    // rowBytes; false when the data held no further row (only fill at the end of a segment).
    bool DecodeRow(ReadBuffer& buffer, std::span<LentBlock> blocks, int32_t firstPlane)
    {
        const int32_t rowBytes = metric.rowBytes;
        uint8_t* row = blocks[0].address + outputOffset;
        switch (metric.compression) {
        case CMP_NONE:
        case CMP_MH:
        case CMP_T4_1D:
        case CMP_T4_2D:
        case CMP_T6:
            // Rows decode straight into the strip; two-dimensional rows refer to the changing
            // elements of the previous row, not to its pixels.
            if (!DecodeCcitt(buffer, row)) {
                return false;
            }
            std::memset(row + codedRowBytes, 0, size_t(rowBytes - codedRowBytes));
            break;
        case CMP_PACKBITS:
            std::memset(row, white, size_t(rowBytes));
            DecodePackBitsRow(metric.width, buffer.position, buffer.end, row);
            break;
        case CMP_PCX:
        case CMP_DCX:
            for (int32_t plane = 0; plane < metric.planes; ++plane) {
                std::memset(current, white, size_t(rowBytes)); // what a short line leaves is white
                DecodePcxLine(metric.lineBits, buffer.position, buffer.end, current);
                const int32_t index = plane - firstPlane;
                if (index >= 0 && index < int32_t(blocks.size())) {
                    std::memcpy(blocks[size_t(index)].address + outputOffset, current, size_t(rowBytes));
                }
            }
            break;
        default:
            return true;
        }
        outputOffset += rowBytes;
        return true;
    }

    // One CCITT (or uncompressed) row of (width + 7) / 8 bytes; a bad row comes out white
    // and decoding resumes at the next EOL. False when only fill is left in the segment.
    bool DecodeCcitt(ReadBuffer& buffer, uint8_t* row)
    {
        const uint8_t mode = CcittModeForCompression(metric.compression);
        if (mode == CCITT_T6) {
            return DecodeT6(buffer, row);
        }
        CcittInput input{buffer.position, buffer.end};
        const int16_t status = DecodeCcittRow(mode, uint16_t(metric.width), input, row, nullptr, &changes);
        if (status == 0) {
            std::memset(row, 0, size_t(codedRowBytes));
            const bool noEol = input.position == buffer.position;
            if ((mode & 4) && noEol && buffer.AtSegmentEnd()) {
                buffer.position = buffer.end;
                return false;
            }
            const auto limit = uint16_t(std::min<ptrdiff_t>(buffer.end - input.position, 0xFFFF));
            if (mode == CCITT_MH || ResynchroniseCcitt(mode, limit, input) == 0) {
                // MH has no EOL to resume at: the rest of the page's data is lost.
                input.position = buffer.end;
            }
        } else if (status >= 3) {
            input.position = buffer.end;
        }
        buffer.position = input.position;
        return true;
    }

    // T.6 rows follow each other without byte alignment, so the bit offset is kept between
    // rows. The EOFB ends the segment; a bad row comes out white and, with no EOL to resume
    // at, so does the rest of the segment. False when no row was decoded.
    bool DecodeT6(ReadBuffer& buffer, uint8_t* row)
    {
        CcittInput input{buffer.position, buffer.end, bitState};
        const int16_t status = DecodeCcittRow(CCITT_T6, uint16_t(metric.width), input, row, nullptr, &changes);
        if (status == 1) {
            buffer.position = input.position;
            return true;
        }
        buffer.SkipRest();
        if (status >= 2) {
            return false;
        }
        std::memset(row, 0, size_t(codedRowBytes));
        return true;
    }

    // Writes the strip's blocks, white after the rows decoded into them.
    int32_t WriteStrip(int32_t strip, std::span<LentBlock> blocks, int32_t firstPlane)
    {
        for (size_t index = 0; index < blocks.size(); ++index) {
            std::memset(blocks[index].address + outputOffset, white, size_t(STRIP_BLOCK_SIZE - outputOffset));
            const int32_t result = WriteStripToSpill(handle, strip, firstPlane + int32_t(index), blocks[index].address);
            if (result < 0) {
                return result;
            }
        }
        return 0;
    }

    FileReader& file;
    int32_t handle;
    const PictureMetric& metric;
    const PageReadState& state;
    ProgressProc progress;
    intptr_t user;
    uint8_t white;
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    uint8_t* current;
    uint8_t* reference;
    int32_t outputOffset = 0;
    int32_t codedRowBytes = (metric.width + 7) / 8; // the bytes of a row that decoders fill
    uint8_t bitState[2] = {}; // bit offset within the byte at the read position (T.6 only)
    CcittRowChanges changes;   // the changing elements of the reference row
};

// Pages whose rows the decoders or a strip block cannot hold are refused.
bool RowsFit(const PictureMetric& metric)
{
    return metric.width > 0 && metric.width <= MAX_CODED_WIDTH && metric.rowBytes >= (metric.width + 7) / 8 &&
           metric.rowBytes <= STRIP_BLOCK_SIZE && metric.stripRows > 0 &&
           int64_t(metric.stripRows) * metric.rowBytes <= STRIP_BLOCK_SIZE && metric.planes > 0 &&
           metric.lineBits >= 0;
}

} // namespace

int32_t LoadImage(FileRef ref, int32_t handle, ProgressProc progress, intptr_t user)
{
    const ImageRecord* image = FindImage(handle);
    if (image == nullptr || !RowsFit(image->metric)) {
        return LIB_ERR_ARGUMENT;
    }
    const PictureMetric metric = image->metric;
    if (!SpillFileIsOpen()) {
        return LIB_ERR_SPILL_OPEN;
    }
    FileReader file(ref);
    if (!file.IsOpen()) {
        return LIB_ERR_OPEN;
    }
    int32_t status = 0;
    {
        LentBlock readBlock;
        if (!readBlock.Claim()) {
            return LIB_ERR_NO_BLOCK;
        }
        PageLoader loader(file, handle, metric, CurrentPageReadState(), progress, user);
        status = loader.Run(readBlock.address);
    }
    if (progress) {
        progress(user, 0, 100);
    }
    return status;
}
