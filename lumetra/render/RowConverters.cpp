// Row converters. Source pixels are read through a 64-bit window and destination pixels
// gathered in a 64-bit accumulator, so every method moves runs of pixels with shifts.
#include "RowConverters.h"

#include <algorithm>

#include "BitRoutines.h"

namespace {

constexpr int32_t MAX_STEP = 126;

// The segment pattern: one bit per segment from the least significant upwards, the leading
// 1 marking where the pattern starts again.
class SegmentPattern
{
public:
    explicit SegmentPattern(uint16_t pattern) : field(pattern), working(pattern) {}

    // 1 for a segment of step + 1, 0 for one of step.
    int32_t Next()
    {
        int32_t bit = int32_t(working & 1);
        working >>= 1;
        if (working == 0) {
            bit = int32_t(field & 1);
            working = field >> 1;
        }
        return bit;
    }

private:
    uint32_t field;
    uint32_t working;
};

// The pixels of one source run; pixels past its end read as 0, and no byte past its last
// one is touched, so that pixels beside the run never reach the destination.
class RunReader
{
public:
    RunReader(const uint8_t* src, int32_t srcBit, int32_t width)
        : bytes(src), lastByte((srcBit + width - 1) / 8), lastMask(uint8_t(0xFF << ((8 - (srcBit + width) % 8) % 8)))
    {
        Skip(srcBit);
    }

    // The next n pixels (1 to 32), right-aligned.
    uint32_t Peek(int32_t n)
    {
        Refill();
        return uint32_t(window >> (64 - n));
    }

    void Skip(int32_t n)
    {
        while (n > 0) {
            Refill();
            if (count == 0)
                return;
            int32_t k = std::min(n, count);
            window = k >= 64 ? 0 : window << k;
            count -= k;
            n -= k;
        }
    }

private:
    void Refill()
    {
        while (count <= 56 && next <= lastByte) {
            const uint8_t byte = next == lastByte ? uint8_t(bytes[next] & lastMask) : bytes[next];
            window |= uint64_t(byte) << (56 - count);
            ++next;
            count += 8;
        }
    }

    const uint8_t* bytes;
    int32_t lastByte;
    uint8_t lastMask; // the run's pixels in its last byte
    int32_t next = 0;
    uint64_t window = 0;  // unread pixels, first in the most significant bit
    int32_t count = 0;    // valid pixels in the window
};

// Gathers destination pixels and writes them out a byte at a time.
class RowWriter
{
public:
    explicit RowWriter(uint8_t* dst) : bytes(dst) {}

    // Appends the low n bits of `pixels` (n from 1 to 32).
    void Put(uint32_t pixels, int32_t n)
    {
        accumulator |= uint64_t(pixels) << (64 - count - n);
        count += n;
        while (count >= 8) {
            bytes[written++] = uint8_t(accumulator >> 56);
            accumulator <<= 8;
            count -= 8;
        }
    }

    void PutRepeated(uint32_t pixel, int32_t n)
    {
        while (n > 0) {
            int32_t k = std::min(n, 32);
            Put(pixel ? uint32_t(0xFFFFFFFFu >> (32 - k)) : 0, k);
            n -= k;
        }
    }

    // Copies n pixels from the reader; returns the last of them.
    uint32_t Copy(RunReader& reader, int32_t n)
    {
        uint32_t pixels = 0;
        while (n > 0) {
            int32_t k = std::min(n, 32);
            pixels = reader.Peek(k);
            Put(pixels, k);
            reader.Skip(k);
            n -= k;
        }
        return pixels & 1;
    }

    // Writes the last partial byte, its unused bits 0; returns the bytes written.
    int32_t Finish()
    {
        if (count > 0)
            bytes[written++] = uint8_t(accumulator >> 56);
        return written;
    }

private:
    uint8_t* bytes;
    int32_t written = 0;
    uint64_t accumulator = 0;
    int32_t count = 0;
};

int32_t SampleRow(RowWriter& out, RunReader& in, int32_t width, int32_t step, SegmentPattern pattern)
{
    for (int32_t pos = 0; pos < width;) {
        int32_t n = step + pattern.Next();
        out.Put(in.Peek(1), 1);
        in.Skip(n);
        pos += n;
    }
    return out.Finish();
}

// The table entry's bit at position n - 1 (from the most significant, counted from 1) holds
// the combination of a group of n pixels.
int32_t MergeRow(RowWriter& out, RunReader& in, int32_t width, int32_t step, SegmentPattern pattern,
                 const uint8_t* table)
{
    for (int32_t pos = 0; pos < width;) {
        int32_t n = step + pattern.Next();
        out.Put((table[in.Peek(8)] >> (9 - n)) & 1, 1);
        in.Skip(n);
        pos += n;
    }
    return out.Finish();
}

// A segment of up to 32 pixels is read once: its kept pixels are all but the last.
int32_t DropRow(RowWriter& out, RunReader& in, int32_t width, int32_t step, SegmentPattern pattern)
{
    for (int32_t pos = 0; pos < width;) {
        int32_t n = step + pattern.Next();
        int32_t kept = std::min(n - 1, width - pos);
        if (kept == n - 1 && n >= 2 && n <= 32) {
            out.Put(in.Peek(n) >> 1, kept);
            in.Skip(n);
        } else {
            out.Copy(in, kept);
            in.Skip(n - kept);
        }
        pos += n;
    }
    return out.Finish();
}

// Inside the row a segment's output is its copied pixels and the next one: the n pixels from
// its start, of which n - 1 are consumed.
int32_t DuplicateRow(RowWriter& out, RunReader& in, int32_t width, int32_t step, SegmentPattern pattern)
{
    for (int32_t pos = 0; pos < width;) {
        int32_t copied = step + pattern.Next() - 1;
        if (copied < width - pos && copied < 32) {
            out.Put(in.Peek(copied + 1), copied + 1);
            in.Skip(copied);
            pos += copied;
            continue;
        }
        if (copied > width - pos) {
            out.Copy(in, width - pos);
            break;
        }
        uint32_t last = out.Copy(in, copied);
        pos += copied;
        out.Put(pos < width ? in.Peek(1) : last, 1);
    }
    return out.Finish();
}

int32_t RepeatRow(RowWriter& out, RunReader& in, int32_t width, int32_t step, SegmentPattern pattern)
{
    for (int32_t pos = 0; pos < width; ++pos) {
        out.PutRepeated(in.Peek(1), step + pattern.Next());
        in.Skip(1);
    }
    return out.Finish();
}

}

bool HorizontalScaleUsable(const ScaleSolution& scale, const uint8_t* table)
{
    if (scale.method == SCALE_COPY)
        return true;
    if (scale.method > SCALE_REPEAT || scale.step < 1 || scale.step > MAX_STEP)
        return false;
    if (scale.method == SCALE_MERGE)
        return table && scale.step >= 2 && scale.step <= 7;
    return scale.method != SCALE_DUPLICATE || scale.step >= 2;
}

int64_t ScaledRowPixels(const ScaleSolution& scale, int32_t width)
{
    if (scale.method == SCALE_COPY)
        return std::max(width, 0);
    SegmentPattern pattern(scale.pattern);
    int64_t pixels = 0;
    for (int32_t pos = 0; pos < width;) {
        int32_t n = scale.step + pattern.Next();
        switch (scale.method) {
        case SCALE_SAMPLE:
        case SCALE_MERGE:
            pixels += 1;
            pos += n;
            break;
        case SCALE_DROP:
            pixels += std::min(n - 1, width - pos);
            pos += n;
            break;
        case SCALE_DUPLICATE:
            if (n - 1 > width - pos)
                return pixels + (width - pos);
            pixels += n;
            pos += n - 1;
            break;
        default:
            pixels += n;
            pos += 1;
            break;
        }
    }
    return pixels;
}

int32_t ConvertRow(uint8_t* dst, const uint8_t* src, int32_t srcBit, int32_t width, const ScaleSolution& scale,
                   const uint8_t* table)
{
    if (width <= 0)
        return 0;
    if (scale.method == SCALE_COPY)
        return CopyBits(dst, 0, src, srcBit, width);
    RowWriter out(dst);
    RunReader in(src, srcBit, width);
    SegmentPattern pattern(scale.pattern);
    switch (scale.method) {
    case SCALE_SAMPLE:
        return SampleRow(out, in, width, scale.step, pattern);
    case SCALE_MERGE:
        return MergeRow(out, in, width, scale.step, pattern, table);
    case SCALE_DROP:
        return DropRow(out, in, width, scale.step, pattern);
    case SCALE_DUPLICATE:
        return DuplicateRow(out, in, width, scale.step, pattern);
    default:
        return RepeatRow(out, in, width, scale.step, pattern);
    }
}
