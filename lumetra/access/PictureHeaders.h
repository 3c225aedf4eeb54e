// Reading the header of one page of a PCX, DCX or TIFF file (or recognising a WAVE file)
// into a PictureMetric: the dispatcher over the format readers (LIBGetPictureMetric).
#pragma once

#include <cstdint>

#include "PageReadState.h"
#include "lumetra.h"

// Resolution of the display in dots per inch, used to correct screen-sized PCX resolutions.
// The library draws on no display of its own, so it is the fixed value 67.
struct DisplayResolution
{
    int32_t xDpi;
    int32_t yDpi;
};

DisplayResolution GetDisplayResolution();
