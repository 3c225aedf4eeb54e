// Where the sheets of one print call go. Into a PDF file, every job of the call is gathered
// in order in a temporary file beside it that replaces the file when the call succeeds; on a
// CUPS destination, each job is spooled to a temporary PDF file and submitted whole when it
// ends. A job that is aborted leaves nothing behind.
#pragma once

#include <string>

#include <cairo.h>

#include "PrinterContext.h"

class PrintSpool
{
public:
    explicit PrintSpool(const PrinterContext& context);
    ~PrintSpool();
    PrintSpool(const PrintSpool&) = delete;
    PrintSpool& operator=(const PrintSpool&) = delete;

    const PrinterContext& Context() const { return context; }

    void StartJob(const std::string& title);
    // A drawing context for the next sheet, of the size and printable area that `size` gives
    // (the context's own, or one sized for a picture), whose units are the device pixels of the
    // printable area; nullptr when the sheet cannot be made.
    cairo_t* StartSheet(const PrinterContext& size);
    bool EndSheet();
    bool EndJob();
    void AbortJob();
    // Puts the gathered PDF file in place; false when it cannot be written.
    bool Finish();

private:
    bool OpenSpoolFile(const PrinterContext& size);
    bool CloseSpoolFile();
    void DiscardSpoolFile();
    bool SubmitJob();

    const PrinterContext& context;
    std::string jobTitle;
    std::string spoolPath;
    int spoolDescriptor = -1;
    bool writeFailed = false;
    cairo_surface_t* surface = nullptr;
    double surfaceWidth = 0;    // the size of the surface's sheets, in points
    double surfaceHeight = 0;
    cairo_t* sheet = nullptr;
    bool gathered = false;      // a PDF file holds at least one finished job
    bool aborted = false;

    friend cairo_status_t WriteSpool(void* closure, const unsigned char* data, unsigned int length);
};
