/* Includes the public header in a C translation unit: it must not need C++. */
#include "lumetra.h"

int32_t PublicHeaderMetricSizeInC(void)
{
    PictureMetric metric = {0};
    metric.boundsBottom = STRIP_BLOCK_SIZE;
    return (int32_t)sizeof metric + (metric.boundsBottom - STRIP_BLOCK_SIZE);
}
