// LIBPrintDocument: every page of a picture file, a text file, or one open image.
#include <cstdint>

#include "PicturePrinting.h"
#include "TextDocument.h"
#include "TextPrinting.h"
#include "access/ImageLifetime.h"
#include "lumetra.h"

namespace {

int32_t PrintText(FileRef file, PrintSession& session)
{
    PictureMetric metric = {};
    metric.rowBytes = PRINT_TEXT_COLUMNS;
    metric.stripRows = PRINT_TEXT_STRIP_ROWS;
    metric.stripCount = 1;
    metric.planes = 1;
    metric.bitsPerPixel = 1;
    int32_t text = LIBOpenText(file, 0, 0, 0xFFFFFFFF, &metric);
    if (text < 0)
        return text;
    ++session.PageCounter();
    int32_t result = PrintTextFile(text, file, session);
    LIBCloseImage(text);
    return result;
}

// Each page of a picture file is a job of its own; the page after the last ends printing. A
// first page that cannot be opened is a failure: the file gives nothing to print.
int32_t PrintPictureFile(FileRef file, PrintSession& session)
{
    for (int32_t page = 0;; ++page) {
        int32_t image = LIBOpenImage(file, page, 0, session.ProgressCallback(), session.User());
        if (image <= 0)
            return image == LIB_ERR_PAGE && page > 0 ? 0 : image;
        int32_t& counter = session.PageCounter();
        ++counter;
        session.Progress(counter, 0);
        int32_t result = PrintImagePage(image, session);
        LIBCloseImage(image);
        if (result < 0)
            return result;
        session.Progress(~counter, 0);
    }
}

int32_t PrintFile(FileRef file, PrintSession& session)
{
    session.Progress(~session.PageCounter(), 0);
    if (LIBResolveFileType(file) == FT_UNKNOWN)
        return PrintText(file, session);
    return PrintPictureFile(file, session);
}

}

int32_t LIBPrintDocument(uintptr_t document, const char* deviceMode, const char* deviceNames, AbortProc abortProc,
                         ProgressProc progress, intptr_t user, int32_t* pageCounter, int32_t options, int32_t, int32_t)
{
    const ExportScope scope;
    PrintSession session(deviceNames, deviceMode, abortProc, progress, user, pageCounter, options);
    int32_t result;
    if ((options & PRINT_DOCUMENT_KIND) == PRINT_OPEN_IMAGE) {
        ++session.PageCounter();
        result = PrintImagePage(int32_t(document & 0xFFFF), session);
    } else {
        result = PrintFile(document, session);
    }
    return session.Finish(result);
}
