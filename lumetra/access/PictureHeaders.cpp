// LIBGetPictureMetric: the type of a file, then the header of the page asked for.
#include "PictureHeaders.h"

#include <algorithm>

#include "FileRef.h"
#include "PcxHeader.h"
#include "TiffHeader.h"

namespace {

// A sound file has no picture: its metric is all zeros but for the type.
int32_t ReadWavePage(int32_t page, PictureMetric& metric)
{
    if (page != 0) {
        return LIB_ERR_PAGE;
    }
    metric = {};
    metric.fileType = FT_WAVE;
    return 0;
}

// Every strip holds at least one row, and every row of every coding takes at least one
// byte; a page claiming more strips than its data has bytes is broken. This keeps the strip
// map that an open makes within what the file can hold.
bool DataCanHoldStrips(const PictureMetric& metric, const PageReadState& state)
{
    return int64_t(metric.stripCount) * std::max(metric.planes, 1) <= std::max<int64_t>(PageDataLength(state), 1);
}

// Derives rowBytes, stripRows and stripCount from width, height and bitsPerPixel; 0,
// LIB_ERR_ARGUMENT for an empty page, or LIB_ERR_PAGE for rows beyond any size.
int32_t ComputeStripLayout(PictureMetric& metric)
{
    if (metric.width <= 0 || metric.height <= 0) {
        return LIB_ERR_ARGUMENT;
    }
    const int64_t rowBytes = (int64_t(metric.bitsPerPixel) * metric.width + 15) / 16 * 2;
    if (rowBytes <= 0 || rowBytes > INT32_MAX) {
        return LIB_ERR_PAGE;
    }
    metric.rowBytes = int32_t(rowBytes);
    metric.stripRows = std::max(STRIP_BLOCK_SIZE / metric.rowBytes / 16 * 16, 1);
    metric.stripCount = int32_t((int64_t(metric.height) + metric.stripRows - 1) / metric.stripRows);
    return 0;
}

int32_t ReadPage(FileReader& file, int32_t page, PictureMetric& metric, PageReadState& state)
{
    const int64_t fileLength = std::max<int64_t>(file.Length(), 0);
    switch (metric.fileType) {
    case FT_PCX:
        return ReadPcxPage(file, fileLength, page, metric, state);
    case FT_DCX:
        return ReadDcxPage(file, fileLength, page, metric, state);
    case FT_TIFF:
        return ReadTiffPage(file, fileLength, page, metric, state);
    case FT_WAVE:
        return ReadWavePage(page, metric);
    case FT_UNKNOWN:
        return LIB_ERR_UNKNOWN_TYPE;
    default:
        return LIB_ERR_UNSUPPORTED;
    }
}

} // namespace

DisplayResolution GetDisplayResolution()
{
    return {67, 67};
}

int32_t LIBGetPictureMetric(FileRef file, int32_t page, PictureMetric* metric)
{
    if (file == 0 || page < 0 || metric == nullptr) {
        return LIB_ERR_ARGUMENT;
    }
    const int32_t type = LIBResolveFileType(file);
    if (type < 0) {
        return type;
    }
    metric->fileType = type;
    metric->page = page;
    metric->compression = CMP_NONE;
    metric->bitsPerPixel = 1;
    metric->planes = 1;
    metric->whiteIsOne = 0;
    PageReadState& state = CurrentPageReadState();
    state = {};

    FileReader reader(file);
    int32_t result = reader.IsOpen() ? ReadPage(reader, page, *metric, state) : LIB_ERR_OPEN;
    if (result == 0 && type != FT_WAVE) {
        if (metric->planes <= 0 || metric->bitsPerPixel <= 0) {
            result = LIB_ERR_PAGE;
        } else {
            result = ComputeStripLayout(*metric);
            if (result == 0 && !DataCanHoldStrips(*metric, state)) {
                result = LIB_ERR_PAGE;
            }
        }
    }
    metric->boundsLeft = 0;
    metric->boundsTop = 0;
    metric->boundsRight = metric->width;
    metric->boundsBottom = metric->height;
    return result;
}
