// The check that an image's strips can be walked safely: every strip of every plane, all its
// rows, inside one cache block. An image made by LIBCreateImage carries the caller's layout.
#pragma once

#include <cstdint>

#include "lumetra.h"

inline bool StripLayoutFits(const PictureMetric& metric)
{
    return metric.planes >= 1 && metric.rowBytes >= 2 && metric.stripRows >= 1 && metric.stripCount >= 1 &&
           int64_t(metric.rowBytes) * metric.stripRows <= STRIP_BLOCK_SIZE && metric.width >= 0 && metric.height >= 0;
}
