// Locking the strips of an image into cache blocks, with read-ahead and growth of growable
// images, for the library's own walks over strips and for the strip exports.
#include "ImageStrips.h"

#include <algorithm>

#include "CacheEntries.h"
#include "ImageTable.h"
#include "SpillFile.h"
#include "StripCache.h"
#include "lumetra.h"

namespace {

bool StripArgumentsValid(int32_t handle, int32_t strip, int32_t plane)
{
    return handle > 0 && strip >= 0 && plane >= 0 && CacheIsSetUp();
}

// Brings the strip into a cache block and locks it, reading ahead the strips that follow it
// (plane by plane, then strip by strip) into the other free blocks. Returns 0 with the strip's
// address in `asked`, or why no block could take it. A read-ahead strip that cannot be had
// only ends the read-ahead.
int32_t FillStrip(ImageRecord& image, int32_t strip, int32_t plane, uint8_t*& asked)
{
    int32_t planes = image.metric.planes;
    int32_t first = StripIndex(image, strip, plane);
    int32_t end = std::min<int64_t>(int64_t(image.metric.stripCount) * planes, image.stripMapSize);
    int32_t last = first;
    if (!(image.flags & IMG_NO_READAHEAD))
        last = first + std::min(end - first, FreeCacheBlocks()) - 1;
    if (last < first)
        return LIB_ERR_CACHE;
    for (int32_t index = first; index <= last; ++index) {
        int32_t held = FindCacheEntry(image.handle, index / planes, index % planes, ANY_STATE);
        if (held >= 0)
            StampCacheEntry(held);
    }
    for (int32_t index = first; index <= last; ++index) {
        if (FindCacheEntry(image.handle, index / planes, index % planes, ANY_STATE) >= 0)
            continue;
        const int32_t victim = ChooseVictim();
        if (victim < 0)
            return index == first ? victim : 0;
        CacheEntry& entry = CacheEntryAt(victim);
        const bool fresh = image.flags & IMG_FRESH;
        entry.unzeroed = entry.unzeroed && fresh; // a read fills the whole block
        uint8_t* memory = LockCacheBlock(victim);
        const uint8_t white = image.metric.whiteIsOne ? 0xFF : 0x00;
        const int32_t read = fresh ? 0 : ReadSpillBlock(memory, image.stripMap[index], white);
        if (read < 0) {
            entry = CacheEntry{memory}; // the block holds nothing whole any more
            return index == first ? read : 0;
        }
        entry.owner = image.handle;
        entry.strip = index / planes;
        entry.plane = index % planes;
        entry.home = image.stripMap[index];
        if (index == first)
            asked = memory;
        else
            ReleaseCacheBlock(victim);
    }
    return 0;
}

}

int32_t LockImageStrip(int32_t handle, int32_t strip, int32_t plane, uint8_t*& memory)
{
    memory = nullptr;
    ImageRecord* image = StripArgumentsValid(handle, strip, plane) ? FindImage(handle) : nullptr;
    if (!image || plane >= image->metric.planes)
        return LIB_ERR_ARGUMENT;
    int32_t held = FindCacheEntry(handle, strip, plane, ANY_STATE);
    if (held >= 0) {
        memory = LockCacheBlock(held);
        return 0;
    }
    bool growing = strip >= image->metric.stripCount;
    if (growing) {
        if (!(image->flags & IMG_GROWABLE) || strip >= MAX_GROWN_STRIPS || GrowImageStrips(*image, strip + 1) < 0)
            return LIB_ERR_ARGUMENT;
        image->flags |= IMG_FRESH;
    }
    if (StripIndex(*image, strip, plane) < 0)
        return LIB_ERR_ARGUMENT;
    const int32_t filled = FillStrip(*image, strip, plane, memory);
    if (growing)
        image->flags &= uint16_t(~IMG_FRESH);
    return filled;
}

intptr_t LIBLockImageStrip(int32_t handle, int32_t strip, int32_t plane)
{
    uint8_t* memory;
    const int32_t locked = LockImageStrip(handle, strip, plane, memory);
    return locked == LIB_ERR_ARGUMENT ? intptr_t(LIB_ERR_ARGUMENT) : reinterpret_cast<intptr_t>(memory);
}

int32_t LIBUnlockImageStrip(int32_t handle, int32_t strip, int32_t plane)
{
    if (!StripArgumentsValid(handle, strip, plane))
        return LIB_ERR_ARGUMENT;
    int32_t locked = FindCacheEntry(handle, strip, plane, CE_LOCKED);
    return locked < 0 ? LIB_ERR_ARGUMENT : UnlockCacheBlock(locked);
}

int32_t LIBLoadImageStrip(int32_t handle, int32_t strip, int32_t plane)
{
    uint8_t* memory;
    const int32_t locked = LockImageStrip(handle, strip, plane, memory);
    if (locked < 0)
        return IsSpillFailure(locked) ? locked : LIB_ERR_ARGUMENT;
    return LIBUnlockImageStrip(handle, strip, plane);
}

int32_t LIBUnloadImageStrip(int32_t handle, int32_t strip, int32_t plane)
{
    if (!StripArgumentsValid(handle, strip, plane))
        return LIB_ERR_ARGUMENT;
    int32_t inUse = FindCacheEntry(handle, strip, plane, CE_IN_USE);
    if (inUse < 0)
        return LIB_ERR_ARGUMENT;
    ReleaseCacheBlock(inUse);
    return 1;
}

int32_t LIBContaminateImageStrip(int32_t handle, int32_t strip, int32_t plane)
{
    if (!StripArgumentsValid(handle, strip, plane))
        return LIB_ERR_ARGUMENT;
    int32_t held = FindCacheEntry(handle, strip, plane, ANY_STATE);
    if (held < 0)
        return LIB_ERR_ARGUMENT;
    CacheEntryAt(held).state |= CE_DIRTY;
    return 1;
}

int32_t LIBFlushContaminatedImage(int32_t handle)
{
    return WriteBackChangedStrips(handle);
}
