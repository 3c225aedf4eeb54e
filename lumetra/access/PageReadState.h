// The read state of the page read last: where its encoded data lies in the file, for the
// strip loader. The format readers fill it, the dispatcher clears it.
#pragma once

#include <cstdint>
#include <vector>

// A run of a page's encoded bytes in the file: [start, end).
struct DataSegment
{
    uint32_t start;
    uint32_t end;
};

// Where the page read last by LIBGetPictureMetric keeps its encoded data. Overwritten by
// every call; the loader run by LIBOpenImage right afterwards decodes from exactly here.
struct PageReadState
{
    // The data of every plane, in order: one list when the planes of a row follow each other
    // (or there is one plane), else one list per plane. A TIFF strip is one segment.
    std::vector<std::vector<DataSegment>> planeData;
    bool reverseBits = false; // every data byte is bit-reversed before decoding
    // Rows of each segment of a plane when a TIFF page has several strips: strip k holds rows
    // k * rowsPerStrip onwards. 0 reads the segments of a plane as one stream.
    uint32_t rowsPerStrip = 0;
    bool codingDecoded = true; // false for TIFF codings that the loader cannot decode
};

PageReadState& CurrentPageReadState();
// Bytes of the file that hold the page's data, each byte counted once however many strips or
// planes point at it.
int64_t PageDataLength(const PageReadState& state);
