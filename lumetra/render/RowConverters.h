// The six row converters of the display: one source row of 1-bit pixels turned into one
// destination row under a horizontal scale solution.
#pragma once

#include <cstdint>

#include "lumetra.h"

// Whether a horizontal solution can drive the converters: a known method with a step in its
// range (SCALE_MERGE needs a table built for its step, 2 to 7).
bool HorizontalScaleUsable(const ScaleSolution& scale, const uint8_t* table);

// The number of destination pixels a row of `width` source pixels becomes.
int64_t ScaledRowPixels(const ScaleSolution& scale, int32_t width);

// Converts `width` pixels from bit `srcBit` of `src` into `dst`, starting at its first bit.
// SCALE_COPY keeps the destination's bits after the run; the other methods write whole bytes
// whose bits after the run are 0. Reads no source byte beyond the run's last one, and takes
// the pixels after the run in that byte as 0. Returns the destination bytes written:
// (ScaledRowPixels + 7) / 8.
int32_t ConvertRow(uint8_t* dst, const uint8_t* src, int32_t srcBit, int32_t width, const ScaleSolution& scale,
                   const uint8_t* table);
