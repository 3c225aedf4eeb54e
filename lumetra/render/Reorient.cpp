// Rotation by quarter turns and mirroring, strip by strip through the strip cache. A left to
// right mirror alone works in place; a top to bottom mirror and every rotation make a new
// image and leave the source as it was.
#include <algorithm>
#include <utility>
#include <vector>

#include "BitRoutines.h"
#include "StripLayout.h"
#include "StripRotation.h"
#include "access/ImageLifetime.h"
#include "access/ImageStrips.h"
#include "access/ImageTable.h"
#include "access/ReverseBits.h"
#include "access/StripCache.h"
#include "lumetra.h"

namespace {

// Reports progress and asks whether to go on, both only when the caller gave a procedure.
struct Callbacks
{
    ContinueProc proceed;
    ProgressProc progress;
    intptr_t user;

    bool GoOn() const { return !proceed || proceed(user) != 0; }
    void Report(int64_t percent) const
    {
        if (progress)
            progress(user, 0, int32_t(percent));
    }
};

// Mirrors rows left to right across their whole bytes.
void MirrorRows(uint8_t* rows, int32_t rowBytes, int32_t count)
{
    ReverseRowBytes(rows, size_t(rowBytes), size_t(count));
    ReverseBits(rows, size_t(rowBytes) * size_t(count));
}

// rowBytes, stripRows and stripCount from width, height and bitsPerPixel; false when a row
// would not fit one strip block.
bool ComputeLayout(PictureMetric& metric)
{
    int64_t rowBytes = (int64_t(metric.bitsPerPixel) * metric.width + 15) / 16 * 2;
    if (metric.width <= 0 || metric.height <= 0 || rowBytes > STRIP_BLOCK_SIZE)
        return false;
    metric.rowBytes = int32_t(rowBytes);
    metric.stripRows = std::max(STRIP_BLOCK_SIZE / metric.rowBytes / 16 * 16, 1);
    metric.stripCount = (metric.height + metric.stripRows - 1) / metric.stripRows;
    return true;
}

int32_t Clamp32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The bounds as they are to be transformed: empty bounds stand for the whole image (as a save
// takes them), so that they become the turned image's page and not an empty rectangle.
void SettleBounds(PictureMetric& metric)
{
    if (metric.boundsRight <= metric.boundsLeft || metric.boundsBottom <= metric.boundsTop) {
        metric.boundsLeft = metric.boundsTop = 0;
        metric.boundsRight = metric.width;
        metric.boundsBottom = metric.height;
    }
}

// The metric of the transformed image; false when the result cannot be held. Mirrored edges
// are worked out in 64 bits and clamped, as a caller may set bounds anywhere.
bool ReorientedMetric(PictureMetric& metric, int32_t flags)
{
    const int64_t paddedHeight = int64_t(metric.stripCount) * metric.stripRows;
    if (paddedHeight > INT32_MAX)
        return false;
    SettleBounds(metric);
    const int64_t left = metric.boundsLeft, top = metric.boundsTop;
    const int64_t right = metric.boundsRight, bottom = metric.boundsBottom;
    if (flags & REORIENT_ROTATE) {
        std::swap(metric.xDpi, metric.yDpi);
        const int64_t width = paddedHeight;
        const int64_t height = (flags & REORIENT_VER_MIRROR) ? int64_t(metric.rowBytes) * 8 : metric.width;
        if (flags & REORIENT_VER_MIRROR) {
            metric.boundsLeft = Clamp32(top), metric.boundsTop = Clamp32(height - right);
            metric.boundsRight = Clamp32(bottom), metric.boundsBottom = Clamp32(height - left);
        } else {
            metric.boundsLeft = Clamp32(width - bottom), metric.boundsTop = Clamp32(left);
            metric.boundsRight = Clamp32(width - top), metric.boundsBottom = Clamp32(right);
        }
        metric.width = int32_t(width);
        metric.height = Clamp32(height);
        if (!ComputeLayout(metric))
            return false;
    } else if (flags & REORIENT_VER_MIRROR) {
        metric.height = int32_t(paddedHeight);
        metric.boundsTop = Clamp32(paddedHeight - bottom);
        metric.boundsBottom = Clamp32(paddedHeight - top);
    }
    if (flags & REORIENT_HOR_MIRROR) {
        const int64_t width = int64_t(metric.rowBytes) * 8;
        const int64_t mirroredLeft = metric.boundsLeft;
        metric.width = Clamp32(width);
        metric.boundsLeft = Clamp32(width - metric.boundsRight);
        metric.boundsRight = Clamp32(width - mirroredLeft);
    }
    return true;
}

// The image's strips can be walked, and its metric claims no strips beyond its strip map (a
// caller may set any metric), so a new image made from it stays as large as the source.
bool CanWalk(const ImageRecord& image)
{
    return StripLayoutFits(image.metric) &&
           int64_t(image.metric.stripCount) * image.metric.planes <= image.stripMapSize;
}

// Rotation turns 8 x 8 blocks of 1-bit pixels, so whole bands of eight rows must make a strip,
// and a row must hold the width it claims (that many scratch rows are copied out).
bool CanRotate(const ImageRecord& image)
{
    const PictureMetric& metric = image.metric;
    return CanWalk(image) && metric.bitsPerPixel == 1 && metric.stripRows % 8 == 0 &&
           metric.width <= metric.rowBytes * 8;
}

// Makes the image that a transform fills, with the source's flags and the given ones added.
int32_t MakeTarget(int32_t source, const PictureMetric& metric, uint16_t addedFlags, uint16_t& sourceFlags)
{
    sourceFlags = FindImage(source)->flags;
    return MakeImage(uint16_t(sourceFlags | addedFlags), metric);
}

// Ends a transform that made `target`: its flags become the source's again; a stopped or
// failed one closes it. Returns the transform's result.
int32_t FinishTarget(int32_t target, uint16_t flags, int32_t failure, bool stopped, const Callbacks& callbacks)
{
    FindImage(target)->flags = flags;
    if (failure < 0 || stopped) {
        LIBCloseImage(target);
        return failure < 0 ? failure : 0;
    }
    callbacks.Report(100);
    return target;
}

// One plane of a rotation: source strips are turned in groups into scratch blocks, and every
// new strip takes its byte columns from each group.
class PlaneRotation
{
public:
    PlaneRotation(int32_t source, int32_t target, int32_t plane, int32_t flags, const Callbacks& callbacks)
        : source(source), target(target), plane(plane), flags(flags), callbacks(callbacks)
    {
        LIBGetImageMetric(source, &from);
        LIBGetImageMetric(target, &to);
        m = from.rowBytes;
        n = from.stripRows / 8;
    }

    // Returns 0 when done, 1 when stopped, or a negative code.
    int32_t Run()
    {
        for (int32_t first = 0; first < from.stripCount;) {
            int32_t turned = TurnGroup(first);
            bool goOn = turned >= 0 && callbacks.GoOn();
            int32_t written = goOn ? WriteGroup(first) : 0;
            for (int32_t id : scratch)
                LIBCacheDeAllocate(id);
            scratch.clear();
            if (turned < 0 || written < 0)
                return turned < 0 ? turned : written;
            goOn = callbacks.GoOn() && goOn;
            int32_t last = first + turned - 1;
            callbacks.Report(int64_t(last) * 100 / from.stripCount);
            if (!goOn)
                return 1;
            first = last + 1;
        }
        return 0;
    }

private:
    bool Clockwise() const { return !(flags & REORIENT_VER_MIRROR); }

    // Turns strips from `first` on, as many as half the free blocks allow (each needs a
    // scratch block, and one more must stay free for locking). Returns how many, or why a
    // block or a strip could not be had.
    int32_t TurnGroup(int32_t first)
    {
        if (FreeCacheBlocks() < 2)
            return LIB_ERR_CACHE;
        for (int32_t s = first; s < from.stripCount && s < first + FreeCacheBlocks(); ++s) {
            int32_t id = LIBCacheAllocate();
            if (id < 0)
                return id;
            scratch.push_back(id);
            uint8_t* strip;
            if (int32_t locked = LockImageStrip(source, s, plane, strip); locked < 0)
                return locked;
            auto* turned = reinterpret_cast<uint8_t*>(LIBLockCacheID(id));
            const bool reverseBits = !(flags & REORIENT_HOR_MIRROR);
            if (Clockwise())
                RotateStripClockwise(turned, strip, m, n, reverseBits);
            else
                RotateStripCounterClockwise(turned, strip, m, n, reverseBits);
            LIBUnlockCacheID(id);
            LIBUnloadImageStrip(source, s, plane);
        }
        return int32_t(scratch.size());
    }

    // Copies the group's columns into every new strip. Returns 0, or why a new strip could not be locked.
    int32_t WriteGroup(int32_t first)
    {
        for (int32_t t = 0; t < to.stripCount; ++t) {
            uint8_t* strip;
            if (int32_t locked = LockImageStrip(target, t, plane, strip); locked < 0)
                return locked;
            int32_t rows = to.stripRows;
            if (t == to.stripCount - 1 && to.height % to.stripRows != 0)
                rows = to.height % to.stripRows;
            for (size_t k = 0; k < scratch.size(); ++k) {
                int32_t u = first + int32_t(k);
                int32_t column = Clockwise() ? from.stripCount - 1 - u : u;
                const auto* turned = reinterpret_cast<const uint8_t*>(LIBLockCacheID(scratch[k]));
                CopyRowsStrided(strip + int64_t(column) * n, turned + int64_t(t) * to.stripRows * n, size_t(n),
                                size_t(rows), size_t(to.rowBytes));
                if ((flags & REORIENT_HOR_MIRROR) && u == from.stripCount - 1)
                    ReverseRowBytes(strip, size_t(to.rowBytes), size_t(to.stripRows));
                LIBUnlockCacheID(scratch[k]);
            }
            LIBContaminateImageStrip(target, t, plane);
            LIBUnloadImageStrip(target, t, plane);
        }
        return 0;
    }

    int32_t source;
    int32_t target;
    int32_t plane;
    int32_t flags;
    const Callbacks& callbacks;
    PictureMetric from;
    PictureMetric to;
    int32_t m;  // source bytes per row
    int32_t n;  // source rows per strip / 8
    std::vector<int32_t> scratch;
};

}

int32_t LIBHorMirrorImage(int32_t image, ContinueProc, ProgressProc, intptr_t)
{
    const ExportScope scope;
    ImageRecord* record = FindImage(image);
    if (!record || !CanWalk(*record))
        return LIB_ERR_ARGUMENT;
    // Each strip is let go before the next is locked, so one free block carries the whole
    // mirror; without one the image is left as it was.
    if (FreeCacheBlocks() < 1)
        return LIB_ERR_CACHE;
    ReorientedMetric(record->metric, REORIENT_HOR_MIRROR);
    const PictureMetric metric = record->metric;
    for (int32_t s = 0; s < metric.stripCount; ++s)
        for (int32_t p = 0; p < metric.planes; ++p) {
            uint8_t* strip;
            if (int32_t locked = LockImageStrip(image, s, p, strip); locked < 0)
                return locked;
            MirrorRows(strip, metric.rowBytes, metric.stripRows);
            LIBContaminateImageStrip(image, s, p);
            LIBUnloadImageStrip(image, s, p);
        }
    return image;
}

int32_t LIBVerMirrorImage(int32_t image, int32_t flags, ContinueProc proceed, ProgressProc progress, intptr_t user)
{
    const ExportScope scope;
    const ImageRecord* record = FindImage(image);
    if (!record || !(flags & REORIENT_VER_MIRROR) || !CanWalk(*record))
        return LIB_ERR_ARGUMENT;
    const PictureMetric from = record->metric;
    PictureMetric to = from;
    ReorientedMetric(to, flags & (REORIENT_VER_MIRROR | REORIENT_HOR_MIRROR));
    uint16_t sourceFlags;
    const int32_t target = MakeTarget(image, to, IMG_NO_READAHEAD | IMG_FRESH, sourceFlags);
    if (target < 0)
        return target;
    const Callbacks callbacks{proceed, progress, user};
    int32_t failure = 0;
    bool stopped = false;
    for (int32_t s = 0; s < from.stripCount && !stopped && failure == 0; ++s) {
        for (int32_t p = 0; p < from.planes && failure == 0; ++p) {
            const int32_t t = from.stripCount - 1 - s;
            uint8_t* strip;
            uint8_t* mirrored;
            failure = LockImageStrip(image, s, p, strip);
            if (failure == 0) {
                failure = LockImageStrip(target, t, p, mirrored);
                if (failure < 0)
                    LIBUnloadImageStrip(image, s, p);
            }
            if (failure < 0)
                break;
            CopyRowsReversed(mirrored, strip, size_t(from.rowBytes), size_t(from.stripRows));
            if (flags & REORIENT_HOR_MIRROR)
                MirrorRows(mirrored, from.rowBytes, from.stripRows);
            LIBContaminateImageStrip(target, t, p);
            LIBUnloadImageStrip(image, s, p);
            LIBUnloadImageStrip(target, t, p);
        }
        if (failure == 0) {
            stopped = !callbacks.GoOn();
            callbacks.Report(int64_t(s) * 100 / from.stripCount);
        }
    }
    return FinishTarget(target, sourceFlags, failure, stopped, callbacks);
}

int32_t LIBRotateImage(int32_t image, int32_t flags, ContinueProc proceed, ProgressProc progress, intptr_t user)
{
    const ExportScope scope;
    const ImageRecord* record = FindImage(image);
    if (!record || !(flags & REORIENT_ROTATE) || !CanRotate(*record))
        return LIB_ERR_ARGUMENT;
    const PictureMetric from = record->metric;
    PictureMetric to = from;
    if (!ReorientedMetric(to, flags & (REORIENT_ROTATE | REORIENT_VER_MIRROR | REORIENT_HOR_MIRROR)))
        return LIB_ERR_ARGUMENT;
    uint16_t sourceFlags;
    const int32_t target = MakeTarget(image, to, IMG_NO_READAHEAD, sourceFlags);
    if (target < 0)
        return target;
    if (!EnableReservedBlock()) {
        LIBCloseImage(target);
        return LIB_ERR_NO_BLOCK;
    }
    const Callbacks callbacks{proceed, progress, user};
    int32_t outcome = 0;
    for (int32_t p = 0; p < from.planes && outcome == 0; ++p)
        outcome = PlaneRotation(image, target, p, flags, callbacks).Run();
    DisableReservedBlock();
    return FinishTarget(target, sourceFlags, std::min(outcome, 0), outcome == 1, callbacks);
}

int32_t LIBReOrientImage(int32_t image, int32_t flags, ContinueProc proceed, ProgressProc progress, intptr_t user)
{
    if (flags & REORIENT_ROTATE)
        return LIBRotateImage(image, flags, proceed, progress, user);
    if (flags & REORIENT_VER_MIRROR)
        return LIBVerMirrorImage(image, flags, proceed, progress, user);
    if (flags & REORIENT_HOR_MIRROR)
        return LIBHorMirrorImage(image, proceed, progress, user);
    return image;
}
