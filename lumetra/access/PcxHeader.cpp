// PCX and DCX page headers.
#include "PcxHeader.h"

#include <algorithm>

namespace {

constexpr int32_t PCX_HEADER_SIZE = 128;
constexpr int32_t DCX_MAX_PAGES = 1024;

// Fields are little-endian words. Width is xMax - xMin + 1 (xMin 0 and xMax 1727 give 1728), a
// zero resolution becomes 200 by 100 dpi, and lineBits is the stored bytes per line times 8.
void FillFromPcxHeader(const uint8_t* header, PictureMetric& metric)
{
    metric.bitsPerPixel = header[3];
    metric.width = int32_t(ReadLe16(header + 8)) - int32_t(ReadLe16(header + 4)) + 1;
    metric.height = int32_t(ReadLe16(header + 10)) - int32_t(ReadLe16(header + 6)) + 1;
    const int32_t xDpi = ReadLe16(header + 12);
    const int32_t yDpi = ReadLe16(header + 14);
    metric.xDpi = xDpi == 0 ? 200 : xDpi;
    metric.yDpi = yDpi == 0 ? 100 : yDpi;
    metric.planes = header[65];
    metric.lineBits = int32_t(ReadLe16(header + 66)) * 8;
    metric.whiteIsOne = 1;
}

void SetData(PageReadState& state, int64_t start, int64_t end)
{
    // Clamping keeps the segment from being reversed when the data end lies before its start. The
    // result is one plane list holding one segment.
    end = std::max(start, end);
    state.planeData = {{{uint32_t(start), uint32_t(end)}}};
}

} // namespace

int32_t ReadPcxPage(FileReader& file, int64_t fileLength, int32_t page, PictureMetric& metric, PageReadState& state)
{
    uint8_t header[PCX_HEADER_SIZE];
    if (page != 0 || !file.ReadAt(0, header, PCX_HEADER_SIZE)) {
        return LIB_ERR_PAGE;
    }
    FillFromPcxHeader(header, metric);
    metric.compression = CMP_PCX;
    // The page's data runs from just after the header to the end of the file.
    SetData(state, PCX_HEADER_SIZE, fileLength);
    return 0;
}

int32_t ReadDcxPage(FileReader& file, int64_t fileLength, int32_t page, PictureMetric& metric, PageReadState& state)
{
    if (page >= DCX_MAX_PAGES) {
        return LIB_ERR_PAGE;
    }
    uint8_t entries[8];
    // The table starts at byte 4 with 4 bytes per entry; page 2 reads bytes 12 to 19, its own
    // offset followed by the next page's.
    if (!file.ReadAt(4 + 4 * int64_t(page), entries, 8)) {
        return LIB_ERR_PAGE;
    }
    const uint32_t offset = ReadLe32(entries);
    const uint32_t next = ReadLe32(entries + 4);
    // Every entry up to the page's must be in use: the table ends at its first 0.
    for (int32_t i = 0; i < page; ++i) {
        uint8_t entry[4];
        if (!file.ReadAt(4 + 4 * int64_t(i), entry, 4) || ReadLe32(entry) == 0) {
            return LIB_ERR_PAGE;
        }
    }
    uint8_t header[PCX_HEADER_SIZE];
    // Only one-bit pages are accepted: header[3] is the byte read as bitsPerPixel.
    if (offset == 0 || !file.ReadAt(offset, header, PCX_HEADER_SIZE) || header[0] != 10 || header[2] != 1 ||
        header[3] != 1) {
        return LIB_ERR_PAGE;
    }
    FillFromPcxHeader(header, metric);
    metric.compression = CMP_DCX;
    // A next offset of 0 ends the table, so the last page runs to the end of the file, as does a
    // page whose next offset lies past the file.
    const int64_t dataEnd = next != 0 && next <= fileLength ? int64_t(next) : fileLength;
    SetData(state, int64_t(offset) + PCX_HEADER_SIZE, dataEnd);
    return 0;
}
