// LIBOpenImage: reads a page's header, makes its image and decodes the page into its strips.
#include "ImageTable.h"
#include "PictureHeaders.h"
#include "StripCache.h"
#include "StripLoader.h"
#include "lumetra.h"

namespace {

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

}

int32_t LIBOpenImage(FileRef file, int32_t page, int32_t flags, ProgressProc progress, intptr_t user)
{
    PictureMetric metric = {};
    int32_t result = LIBGetPictureMetric(file, page, &metric);
    if (result < 0)
        return result;
    result = CheckPageDecodable(metric, CurrentPageReadState());
    if (result < 0)
        return result;
    if (metric.fileType == FT_PCX || metric.fileType == FT_DCX)
        CorrectScreenResolution(metric);
    if (SetUpCache() == 0)
        return LIB_ERR_CACHE;
    int32_t handle = MakeImage(CallerImageFlags(flags), metric);
    if (handle < 0) {
        ReleaseIdleCache();
        return handle;
    }
    result = LoadImage(file, handle, progress, user);
    if (result < 0) {
        LIBCloseImage(handle);
        return result;
    }
    return handle;
}
