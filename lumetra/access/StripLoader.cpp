// The strip loader: read buffer, row dispatch by compression, strip write-out and progress.
#include "StripLoader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "CcittDecoder.h"
#include "FileRef.h"
#include "ImageTable.h"
#include "PackBits.h"
#include "PcxRunLength.h"
#include "PictureHeaders.h"
#include "ReverseBits.h"
#include "SpillFile.h"
#include "StripCache.h"

namespace {

constexpr int32_t CCITT_REACH = 2048; // the longest EOL search of the CCITT decoder
constexpr int32_t ROW_BUFFER_SIZE = 512;
constexpr int32_t MAX_CODED_WIDTH = 65535; // row decoders count pixels in 16 bits
constexpr int32_t MAX_PLANES = 4;           // the most that 1-bit pages use (16-colour PCX)

// A segment longer than a block is streamed through a larger window of its own, so that it
// takes a few reads instead of one per block.
constexpr int32_t READ_WINDOW_SIZE = 6 * STRIP_BLOCK_SIZE;

// The encoded bytes of one data segment, streamed through one cache block (or the window). A
// row is only started below the refill threshold, so that its codes lie in the buffer. The
// whole load reads no more than `budget` bytes: segments that share their bytes cannot
// multiply the work.
class ReadBuffer
{
public:
    ReadBuffer(FileReader& file, uint8_t* block, int32_t rowReach, bool reverseBits, int64_t budget)
        : file(file), block(block), rowReach(rowReach), reverseBits(reverseBits), budget(budget)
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
            if (!window) {
                // Only the slack must be zero, as a block's; the rest is read into.
                window.reset(new uint8_t[size_t(capacity) + CACHE_BLOCK_SLACK]);
                std::memset(window.get() + capacity, 0, CACHE_BLOCK_SLACK);
            }
            start = window.get();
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
        const int64_t wanted = std::min<int64_t>({capacity, segmentEnd - filePosition, budget});
        int32_t got = 0;
        if (wanted > 0) {
            got = std::max(file.ReadFrom(filePosition, start, int32_t(wanted)), 0);
        }
        budget -= got;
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
    std::unique_ptr<uint8_t[]> window;
    uint8_t* start = nullptr;
    int32_t capacity = 0;
    const uint8_t* threshold = nullptr;
    int64_t budget;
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
        return 2 * bytes + 2; // a literal run of one byte or a repeat of two: 2 bytes for at least 1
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

    // Returns 0, or why no block could be had (LIBCacheAllocate's code).
    int32_t Claim()
    {
        id = LIBCacheAllocate();
        if (id < 0) {
            return id;
        }
        address = reinterpret_cast<uint8_t*>(LIBLockCacheID(id));
        return 0;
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
        ReadBuffer buffer(file, readBlock, RowReach(metric), state.reverseBits, ReadBudget());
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
                const int32_t claimed = block.Claim();
                if (claimed < 0) {
                    return claimed;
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
    // What a genuine page needs: each byte of its data read once per plane group, and the
    // tails that each refill reads again.
    int64_t ReadBudget() const
    {
        return 8 * PageDataLength(state) + 16 * int64_t(STRIP_BLOCK_SIZE);
    }

    // Decodes one plane group into its blocks. With several segments and a rows-per-strip
    // value, segment k holds rows k * rowsPerStrip onwards and at most rowsPerStrip of them,
    // as TIFF strips do; otherwise the segments are one stream. Rows that no data reaches are
    // white, surplus rows are dropped, and strips that get no row are not written.
    int32_t LoadGroup(ReadBuffer& buffer, const std::vector<DataSegment>& segments, std::span<LentBlock> blocks,
                      int32_t firstPlane)
    {
        const bool placed = segments.size() > 1 && state.rowsPerStrip > 0;
        const int64_t height = metric.height;
        int32_t status = 0;
        row = 0;
        rowInStrip = 0;
        stripBegun = false;
        for (size_t k = 0; k < segments.size() && status >= 0; ++k) {
            int64_t last = height;
            if (placed) {
                const int64_t firstRow = int64_t(k) * state.rowsPerStrip;
                if (firstRow >= height) {
                    break;
                }
                status = MoveToRow(firstRow, blocks, firstPlane);
                last = std::min(firstRow + state.rowsPerStrip, height);
            }
            buffer.Begin(segments[k]);
            std::memset(reference, 0, first.size()); // every strip of a TIFF starts afresh
            bitState[0] = bitState[1] = 0;
            changes.Reset(metric.width);
            segmentEnded = false;
            while (status >= 0 && !segmentEnded && row < last && buffer.Refill() > 0) {
                do {
                    const int64_t wholeRows = copyRows ? WholeRowsToCopy(buffer, last) : 0;
                    if (wholeRows > 1) {
                        status = CopyRows(buffer, blocks, firstPlane, wholeRows);
                    } else if (DecodeRow(buffer, blocks, firstPlane)) {
                        std::swap(current, reference);
                        status = FinishRow(blocks, firstPlane);
                    }
                } while (status >= 0 && !segmentEnded && row < last && buffer.CanStartRow());
            }
        }
        if (status >= 0 && stripBegun) {
            status = WriteStrip(int32_t(row / metric.stripRows), blocks, firstPlane); // the rest is white
        }
        return status;
    }

    int32_t OutputOffset() const { return rowInStrip * metric.rowBytes; }

    // Uncompressed rows need no decoding: the whole rows in the buffer, up to `last` and the
    // end of the strip, go into the strip with one copy.
    int64_t WholeRowsToCopy(const ReadBuffer& buffer, int64_t last) const
    {
        return std::min({int64_t((buffer.end - buffer.position) / codedRowBytes),
                         int64_t(metric.stripRows - rowInStrip), last - row});
    }

    int32_t CopyRows(ReadBuffer& buffer, std::span<LentBlock> blocks, int32_t firstPlane, int64_t rows)
    {
        const size_t bytes = size_t(rows) * size_t(codedRowBytes);
        std::memcpy(blocks[0].address + OutputOffset(), buffer.position, bytes);
        buffer.position += bytes;
        int32_t status = 0;
        for (int64_t done = 0; done < rows && status >= 0; ++done) {
            status = FinishRow(blocks, firstPlane);
        }
        return status;
    }

    // Counts the row just placed at the output offset; writes the strip when it is full.
    int32_t FinishRow(std::span<LentBlock> blocks, int32_t firstPlane)
    {
        stripBegun = true;
        ++row;
        if (++rowInStrip < metric.stripRows) {
            return 0;
        }
        rowInStrip = 0;
        const int32_t strip = int32_t(row / metric.stripRows) - 1;
        const int32_t status = WriteStrip(strip, blocks, firstPlane);
        if (progress) {
            progress(user, 0, int32_t(int64_t(strip + 1) * 100 / metric.stripCount));
        }
        return status;
    }

    // Leaves the rows up to `target` white: a begun strip that the target lies beyond is
    // written as it stands, and the rows skipped within the target's strip are cleared.
    int32_t MoveToRow(int64_t target, std::span<LentBlock> blocks, int32_t firstPlane)
    {
        if (target <= row) {
            return 0;
        }
        int32_t status = 0;
        if (stripBegun && target / metric.stripRows != row / metric.stripRows) {
            status = WriteStrip(int32_t(row / metric.stripRows), blocks, firstPlane);
        }
        const int64_t from = std::max(row, target / metric.stripRows * metric.stripRows);
        for (LentBlock& block : blocks) {
            std::memset(block.address + int32_t(from % metric.stripRows) * metric.rowBytes, white,
                        size_t(target - from) * size_t(metric.rowBytes));
        }
        row = target;
        rowInStrip = int32_t(target % metric.stripRows);
        return status;
    }

    // Decodes one row of every plane of the group at the output offset, filling all of its
    // rowBytes; false when the data held no further row (only fill or an RTC at the end of a
    // segment).
    bool DecodeRow(ReadBuffer& buffer, std::span<LentBlock> blocks, int32_t firstPlane)
    {
        const int32_t rowBytes = metric.rowBytes;
        const int32_t outputOffset = OutputOffset();
        uint8_t* out = blocks[0].address + outputOffset;
        switch (metric.compression) {
        case CMP_NONE:
        case CMP_MH:
        case CMP_T4_1D:
        case CMP_T4_2D:
        case CMP_T6:
            // Rows decode straight into the strip; two-dimensional rows refer to the changing
            // elements of the previous row, not to its pixels.
            if (!DecodeCcitt(buffer, out)) {
                return false;
            }
            PadRow(out, 0);
            break;
        case CMP_PACKBITS:
            DecodePackBitsRow(metric.width, buffer.position, buffer.end, out, white);
            PadRow(out, white);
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
            return false;
        }
        return true;
    }

    // Fills the bytes of a strip row after its coded bytes, if any: most rows have none, and
    // a call per row would cost more than the check.
    void PadRow(uint8_t* out, uint8_t value) const
    {
        if (metric.rowBytes > codedRowBytes) {
            std::memset(out + codedRowBytes, value, size_t(metric.rowBytes - codedRowBytes));
        }
    }

    // One CCITT (or uncompressed) row of (width + 7) / 8 bytes; false when the segment holds
    // no further row. A bad row comes out white and decoding resumes at the next EOL; MH data
    // has none, so a bad MH row ends the segment. A run of EOL codes (RTC) ends it too.
    bool DecodeCcitt(ReadBuffer& buffer, uint8_t* out)
    {
        const uint8_t mode = CcittModeForCompression(metric.compression);
        if (mode == CCITT_T6) {
            return DecodeT6(buffer, out);
        }
        CcittInput input{buffer.position, buffer.end};
        const int16_t status = DecodeCcittRow(mode, uint16_t(metric.width), input, out, nullptr, &changes);
        bool decoded = true;
        if (status == 0) {
            std::memset(out, 0, size_t(codedRowBytes));
            const bool noEol = input.position == buffer.position;
            if (mode == CCITT_MH) {
                segmentEnded = true;
            } else if (noEol && buffer.AtSegmentEnd()) {
                input.position = buffer.end; // only fill is left
                decoded = false;
            } else {
                const auto limit = uint16_t(std::min<ptrdiff_t>(buffer.end - input.position, 0xFFFF));
                if (ResynchroniseCcitt(mode, limit, input) == 0) {
                    input.position = buffer.end;
                }
            }
        } else if (status >= 3) {
            segmentEnded = true;
            decoded = false;
        }
        buffer.position = input.position;
        return decoded;
    }

    // T.6 rows follow each other without byte alignment, so the bit offset is kept between
    // rows. The EOFB ends the segment; a bad row comes out white and, with no EOL to resume
    // at, so does the rest of the segment. False when no row was decoded.
    bool DecodeT6(ReadBuffer& buffer, uint8_t* out)
    {
        CcittInput input{buffer.position, buffer.end, bitState};
        const int16_t status = DecodeCcittRow(CCITT_T6, uint16_t(metric.width), input, out, nullptr, &changes);
        if (status == 1) {
            buffer.position = input.position;
            return true;
        }
        buffer.SkipRest();
        if (status >= 2) {
            return false;
        }
        std::memset(out, 0, size_t(codedRowBytes));
        return true;
    }

    // Writes the strip's blocks, white after the rows of the strip decoded into them.
    int32_t WriteStrip(int32_t strip, std::span<LentBlock> blocks, int32_t firstPlane)
    {
        stripBegun = false;
        const int64_t filledRows = std::min<int64_t>(row - int64_t(strip) * metric.stripRows, metric.stripRows);
        const int32_t filled = int32_t(filledRows) * metric.rowBytes;
        for (size_t index = 0; index < blocks.size(); ++index) {
            std::memset(blocks[index].address + filled, white, size_t(STRIP_BLOCK_SIZE - filled));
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
    int32_t codedRowBytes = (metric.width + 7) / 8; // the bytes of a row that decoders fill
    bool copyRows = metric.compression == CMP_NONE && metric.rowBytes == codedRowBytes; // rows as they are stored
    uint8_t bitState[2] = {}; // bit offset within the byte at the read position (T.6 only)
    CcittRowChanges changes;   // the changing elements of the reference row
    int64_t row = 0;          // the next row of the page to decode
    int32_t rowInStrip = 0;   // row % stripRows, kept without a division per row
    bool stripBegun = false;  // the blocks hold rows of the strip of `row`
    bool segmentEnded = false;
};

} // namespace

int32_t CheckPageDecodable(const PictureMetric& metric, const PageReadState& state)
{
    if (metric.fileType == FT_WAVE) {
        return 0; // a sound file has no strips, which its open reports
    }
    if (!state.codingDecoded || metric.bitsPerPixel != 1 || metric.planes > MAX_PLANES ||
        metric.width > MAX_CODED_WIDTH || metric.rowBytes > STRIP_BLOCK_SIZE) {
        return LIB_ERR_UNSUPPORTED;
    }
    const bool pcx = metric.compression == CMP_PCX || metric.compression == CMP_DCX;
    if (pcx && metric.lineBits < metric.width) {
        return LIB_ERR_PAGE;
    }
    // Every row of every plane takes at least one bit of coded data, whatever the coding: a
    // page claiming more rows than its data has bits is broken. With each byte of the file
    // counted once, the rows an open decodes and the strips it writes stay within what the
    // file's data can describe.
    if (int64_t(metric.height) * metric.planes > PageDataLength(state) * 8) {
        return LIB_ERR_PAGE;
    }
    return 0;
}

int32_t LoadImage(FileRef ref, int32_t handle, ProgressProc progress, intptr_t user)
{
    const ImageRecord* image = FindImage(handle);
    if (image == nullptr) {
        return LIB_ERR_ARGUMENT;
    }
    const PictureMetric metric = image->metric;
    FileReader file(ref);
    if (!file.IsOpen()) {
        return LIB_ERR_OPEN;
    }
    int32_t status = 0;
    {
        LentBlock readBlock;
        const int32_t claimed = readBlock.Claim();
        if (claimed < 0) {
            return IsSpillFailure(claimed) ? claimed : LIB_ERR_NO_BLOCK;
        }
        PageLoader loader(file, handle, metric, CurrentPageReadState(), progress, user);
        status = loader.Run(readBlock.address);
    }
    if (progress) {
        progress(user, 0, 100);
    }
    return status;
}
