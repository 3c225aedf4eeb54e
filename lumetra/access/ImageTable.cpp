// The table of open images, strip maps, and the image exports.
#include "ImageTable.h"

#include <cstdlib>

#include "SpillFile.h"

namespace {

// Every image record lives in one array that grows a slot at a time. A handle is its slot index +
// 1, and slots are never removed, so `slots` only grows until FreeImageTable.
struct ImageTable
{
    ImageRecord* records = nullptr;
    int32_t slots = 0;
    int32_t freeHint = 0;  // no free slot lies below it
    int32_t openImages = 0;
};

ImageTable table;

// realloc may move the array, so a record pointer taken before an append must be fetched again
// with FindImage. On failure the old array and slot count stay as they were.
bool AppendImageSlot()
{
    auto* records = static_cast<ImageRecord*>(std::realloc(table.records, size_t(table.slots + 1) * sizeof(ImageRecord)));
    if (!records)
        return false;
    table.records = records;
    // A value-initialised record has handle 0, so the new slot counts as free.
    table.records[table.slots] = ImageRecord();
    ++table.slots;
    return true;
}

// Gives the image a strip map of strips * planes entries, each with a spill block of its own;
// a growable image's map grows, keeping its blocks. Returns 1 or LIB_ERR_MEMORY.
int32_t AttachStripMap(ImageRecord& image, int32_t strips, int32_t planes)
{
    // The product is taken in 64 bits, and entries are capped at INT32_MAX / 4 = 536870911 so that
    // the map's byte size fits an int32; for example, 100 strips of 4 planes give 400 entries.
    int64_t wanted = int64_t(strips) * planes;
    if (strips <= 0 || planes <= 0 || wanted > INT32_MAX / int64_t(sizeof(uint32_t)))
        return LIB_ERR_MEMORY;
    int32_t size = int32_t(wanted);
    // A fixed-size image gets its map once; only an IMG_GROWABLE image may attach again.
    if (image.stripMap && !(image.flags & IMG_GROWABLE))
        return LIB_ERR_MEMORY;
    int32_t oldSize = image.stripMapSize;
    // The map never shrinks: asking for as many entries or fewer succeeds without changing it.
    if (size <= oldSize)
        return 1;
    auto* map = static_cast<uint32_t*>(std::realloc(image.stripMap, size_t(size) * sizeof(uint32_t)));
    if (!map)
        return LIB_ERR_MEMORY;
    // The new pointer is kept before the claim. If claiming fails, stripMapSize still holds the
    // old count, so FreeStripMap releases only blocks that were actually claimed, and
    // ClaimSpillBlocks gives back the rest.
    image.stripMap = map;
    if (ClaimSpillBlocks(map + oldSize, size - oldSize) < 0)
        return LIB_ERR_MEMORY;
    image.stripMapSize = size;
    return 1;
}

void FreeStripMap(ImageRecord& image)
{
    for (int32_t i = 0; i < image.stripMapSize; ++i)
        ReleaseSpillBlock(image.stripMap[i]);
    std::free(image.stripMap);
    image.stripMap = nullptr;
    image.stripMapSize = 0;
}

}

void FreeImage(ImageRecord& image)
{
    // The slot is worked out from the handle before the handle is zeroed. Lowering freeHint lets
    // the next allocation reuse this slot.
    int32_t slot = image.handle - 1;
    FreeStripMap(image);
    image.handle = 0;
    image.closePending = false;
    --table.openImages;
    if (slot < table.freeHint)
        table.freeHint = slot;
}

int32_t AllocateImageHandle(uint16_t flags)
{
    int32_t slot = table.freeHint;
    while (slot < table.slots && table.records[slot].handle != 0)
        ++slot;
    if (slot == table.slots && !AppendImageSlot())
        return LIB_ERR_MEMORY;
    ImageRecord& image = table.records[slot];
    image = ImageRecord();
    image.handle = slot + 1;
    image.flags = flags;
    ++table.openImages;
    // Every slot from the old hint up to this one is taken, so slot + 1 keeps the hint's rule.
    table.freeHint = slot + 1;
    return image.handle;
}

uint16_t CallerImageFlags(int32_t flags)
{
    return uint16_t(flags & (IMG_GROWABLE | IMG_NO_READAHEAD));
}

ImageRecord* FindImage(int32_t handle)
{
    // A freed slot holds handle 0, so a closed handle finds nothing until its slot is reused;
    // after that, the same value names the new image.
    if (handle <= 0 || handle > table.slots || table.records[handle - 1].handle != handle)
        return nullptr;
    return &table.records[handle - 1];
}

int32_t MakeImage(uint16_t flags, const PictureMetric& metric)
{
    int32_t handle = AllocateImageHandle(flags);
    if (handle < 0)
        return handle;
    ImageRecord& image = *FindImage(handle);
    int32_t attached = AttachStripMap(image, metric.stripCount, metric.planes);
    if (attached < 0) {
        // The failed attach left stripMapSize at 0, so this releases no block and only frees the
        // map memory.
        FreeImage(image);
        return attached;
    }
    image.metric = metric;
    return handle;
}

int32_t GrowImageStrips(ImageRecord& image, int32_t strips)
{
    if (strips > MAX_GROWN_STRIPS)
        return LIB_ERR_MEMORY;
    int32_t attached = AttachStripMap(image, strips, image.metric.planes);
    if (attached < 0)
        return attached;
    image.metric.stripCount = strips;
    return 1;
}

int32_t OpenImageCount()
{
    return table.openImages;
}

int32_t ImageSlots()
{
    return table.slots;
}

void FreeImageTable()
{
    std::free(table.records);
    table = ImageTable();
}

int32_t StripIndex(const ImageRecord& image, int32_t strip, int32_t plane)
{
    if (strip < 0 || plane < 0 || plane >= image.metric.planes || strip >= image.metric.stripCount)
        return -1;
    // Entries are strip-major: with 3 planes, strip 2 plane 1 is 2 * 3 + 1 = 7.
    int64_t index = int64_t(strip) * image.metric.planes + plane;
    // This bound matters because LIBSetImageMetric can change stripCount or planes without
    // touching the map.
    return index < image.stripMapSize ? int32_t(index) : -1;
}

int32_t WriteStripToSpill(int32_t handle, int32_t strip, int32_t plane, const uint8_t* block)
{
    ImageRecord* image = FindImage(handle);
    int32_t index = image ? StripIndex(*image, strip, plane) : -1;
    if (index < 0)
        return LIB_ERR_ARGUMENT;
    return WriteSpillBlock(block, image->stripMap[index]);
}

int32_t LIBGetImageMetric(int32_t handle, PictureMetric* out)
{
    ImageRecord* image = FindImage(handle);
    if (!image || !out)
        return LIB_ERR_ARGUMENT;
    *out = image->metric;
    return 1;
}

int32_t LIBSetImageMetric(int32_t handle, const PictureMetric* in)
{
    ImageRecord* image = FindImage(handle);
    if (!image || !in)
        return LIB_ERR_ARGUMENT;
    image->metric = *in;
    return 1;
}
