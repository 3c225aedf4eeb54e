// The output buffer and the strip rows of a save.
#include "SaveJob.h"

#include <algorithm>

#include "access/ImageStrips.h"
#include "access/ReverseBits.h"
#include "render/BitRoutines.h"

namespace {

// Room kept below the block's end at least.
constexpr int32_t FLUSH_SLACK = 2048;

} // namespace

// The flush mark sits the larger of `slack` (the caller's worst coded row) and FLUSH_SLACK bytes
// below the block's end, so a row begun before the mark still fits.
OutputBuffer::OutputBuffer(uint8_t* block, int32_t slack, SaveFile& file)
    : block(block), position(block), flushMark(block + STRIP_BLOCK_SIZE - std::max(slack, FLUSH_SLACK)), file(file)
{
}

void OutputBuffer::Flush()
{
    const size_t length = size_t(position - block);
    if (reverseBits) {
        ReverseBits(block, length);
    }
    file.Append(block, length);
    // A partly filled byte at `position` is left out of `length` and moved to the block's start,
    // so the next row's codes continue filling it.
    if (bitState[0] != 0) {
        block[0] = *position;
    }
    position = block;
}

int32_t StripRows::CopyRow(int32_t y, uint8_t* row)
{
    const PictureMetric& source = job.source;
    // With 64 rows per strip, y = 130 lies in strip 2 at its row 2.
    const int32_t wanted = y / source.stripRows;
    if (wanted != strip) {
        Release();
        uint8_t* locked;
        const int32_t failure = LockImageStrip(job.image, wanted, plane, locked);
        if (failure < 0) {
            return failure;
        }
        block = locked;
        strip = wanted;
    }
    const int32_t left = job.target.boundsLeft;
    const uint8_t* from = block + size_t(y % source.stripRows) * size_t(source.rowBytes) + size_t(left / 8);
    CopyBits(row, 0, from, left % 8, job.Width());
    // Without `holdStrip`, the next row locks its strip again, even when it is the same strip.
    if (!holdStrip) {
        Release();
    }
    return 0;
}

void StripRows::Release()
{
    if (strip >= 0) {
        LIBUnlockImageStrip(job.image, strip, plane);
        LIBUnloadImageStrip(job.image, strip, plane);
        strip = -1;
    }
}
