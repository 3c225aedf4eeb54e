// The table of open images: one record per image handle, with its metric and strip map.
#pragma once

#include <cstdint>

#include "lumetra.h"

struct ImageRecord
{
    int32_t handle;        // slot index + 1; 0 marks a free slot
    uint16_t flags;        // IMG_ flags
    PictureMetric metric;
    uint32_t* stripMap;    // spill block of every strip: index strip * planes + plane
    int32_t stripMapSize;  // entries in stripMap
    bool closePending;     // closed by the caller while an export works on it
};

// Takes the first free slot from the hint onward, or appends one; returns the handle or
// LIB_ERR_MEMORY.
int32_t AllocateImageHandle(uint16_t flags);
// The image flags a caller may give; IMG_FRESH is the library's own.
uint16_t CallerImageFlags(int32_t flags);
// The record of an open image, or nullptr for a handle that names none.
ImageRecord* FindImage(int32_t handle);
// Allocates a handle with a strip map of stripCount * planes entries and the given metric;
// returns the handle or a negative code (no slot stays taken on failure).
int32_t MakeImage(uint16_t flags, const PictureMetric& metric);
// The most strips per plane a growable image grows to: far beyond any page, and a strip map
// and spill file of bounded size whatever strip a caller locks.
constexpr int32_t MAX_GROWN_STRIPS = 65536;
// Adds strips to a growable image up to `strips` per plane; returns 1 or LIB_ERR_MEMORY.
int32_t GrowImageStrips(ImageRecord& image, int32_t strips);
// Gives back the image's spill blocks and strip map and frees its slot.
void FreeImage(ImageRecord& image);
// Number of open images.
int32_t OpenImageCount();
// Number of slots; every open image's handle lies between 1 and this.
int32_t ImageSlots();
// Frees the table itself; only while no image is open.
void FreeImageTable();

// Linear index of a strip in its image's strip map, or -1 when the image has no such strip.
int32_t StripIndex(const ImageRecord& image, int32_t strip, int32_t plane);

// Writes a finished strip's STRIP_BLOCK_SIZE bytes to its home block in the spill store;
// returns 0, the spill store's code, or LIB_ERR_ARGUMENT when the image has no such strip.
int32_t WriteStripToSpill(int32_t handle, int32_t strip, int32_t plane, const uint8_t* block);
