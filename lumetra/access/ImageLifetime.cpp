// Making and closing images: LIBOpenImage reads a page's header, makes its image and decodes
// the page into its strips; LIBCreateImage makes an empty image; LIBCloseImage frees one.
#include "ImageLifetime.h"

#include "ImageTable.h"
#include "PictureHeaders.h"
#include "StripCache.h"
#include "StripLoader.h"
#include "lumetra.h"

namespace {

int32_t exportDepth = 0; // exports running, nested ones included

// PCX and DCX pages often carry the resolution of the screen they were drawn on rather than
// of paper; such values are replaced by a fax resolution or the display's.
void CorrectScreenResolution(PictureMetric& metric)
{
    DisplayResolution display = GetDisplayResolution();
    if (metric.xDpi == 640)
        metric.xDpi = metric.yDpi == 100 || metric.yDpi == 200 ? 200 : display.xDpi;
    else if (metric.xDpi > 400)
        metric.xDpi = display.xDpi;
    if (metric.yDpi > 300)
        metric.yDpi = display.yDpi;
}

// Tears the pool down when no image is open and LIBEnforceCacheAlloc did not ask to keep it,
// so that a failed make leaves nothing behind.
void ReleaseIdleCache()
{
    if (OpenImageCount() == 0 && !CacheIsEnforced())
        TearDownCache();
}

// Sets the cache up and makes an image of the metric; returns its handle or a negative code.
int32_t MakeCachedImage(int32_t flags, const PictureMetric& metric)
{
    if (SetUpCache() == 0)
        return LIB_ERR_CACHE;
    int32_t handle = MakeImage(CallerImageFlags(flags), metric);
    if (handle < 0)
        ReleaseIdleCache();
    return handle;
}

void CloseImage(ImageRecord& image)
{
    DropImageStrips(image.handle);
    FreeImage(image);
    if (OpenImageCount() == 0)
        TearDownCache();
}

void ClosePendingImages()
{
    for (int32_t handle = 1; handle <= ImageSlots(); ++handle) {
        ImageRecord* image = FindImage(handle);
        if (image && image->closePending)
            CloseImage(*image);
    }
}

}

ExportScope::ExportScope()
{
    ++exportDepth;
}

ExportScope::~ExportScope()
{
    if (--exportDepth == 0)
        ClosePendingImages();
}

void CloseAllImages()
{
    for (int32_t handle = 1; handle <= ImageSlots(); ++handle)
        if (ImageRecord* image = FindImage(handle))
            CloseImage(*image);
}

int32_t LIBOpenImage(FileRef file, int32_t page, int32_t flags, ProgressProc progress, intptr_t user)
{
    ExportScope scope;
    PictureMetric metric = {};
    int32_t result = LIBGetPictureMetric(file, page, &metric);
    if (result < 0)
        return result;
    result = CheckPageDecodable(metric, CurrentPageReadState());
    if (result < 0)
        return result;
    if (metric.fileType == FT_PCX || metric.fileType == FT_DCX)
        CorrectScreenResolution(metric);
    int32_t handle = MakeCachedImage(flags, metric);
    if (handle < 0)
        return handle;
    result = LoadImage(file, handle, progress, user);
    if (result >= 0 && FindImage(handle)->closePending)
        result = LIB_ERR_ARGUMENT; // the progress procedure closed the image being opened
    if (result < 0) {
        LIBCloseImage(handle);
        return result;
    }
    return handle;
}

int32_t LIBCreateImage(const PictureMetric* metric, int32_t flags)
{
    if (!metric)
        return LIB_ERR_ARGUMENT;
    return MakeCachedImage(flags, *metric);
}

int32_t LIBCloseImage(int32_t handle)
{
    ImageRecord* image = FindImage(handle);
    if (!image || image->closePending)
        return LIB_ERR_ARGUMENT;
    if (exportDepth > 0)
        image->closePending = true;
    else
        CloseImage(*image);
    return 1;
}
