// Spooling sheets into PDF: one file for a PDF target, one file per job for CUPS.
#include "PrintSpool.h"

#include <cairo-pdf.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <cups/cups.h>

cairo_status_t WriteSpool(void* closure, const unsigned char* data, unsigned int length)
{
    auto* spool = static_cast<PrintSpool*>(closure);
    while (length > 0) {
        ssize_t written = ::write(spool->spoolDescriptor, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            spool->writeFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        data += written;
        length -= unsigned(written);
    }
    return CAIRO_STATUS_SUCCESS;
}

namespace {

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// A PDF file the user asked for gets the permissions of any file the process creates.
mode_t CurrentUmask()
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}

PrintSpool::PrintSpool(const PrinterContext& printerContext) : context(printerContext)
{
}

PrintSpool::~PrintSpool()
{
    if (sheet)
        cairo_destroy(sheet);
    DiscardSpoolFile();
}

void PrintSpool::StartJob(const std::string& title)
{
    jobTitle = title;
}

bool PrintSpool::OpenSpoolFile(const PrinterContext& size)
{
    spoolPath = context.pdfPath.empty() ? TemporaryFolder() + "/lumetra-job-XXXXXX" : context.pdfPath + ".XXXXXX";
    spoolDescriptor = ::mkstemp(spoolPath.data());
    if (spoolDescriptor < 0) {
        spoolPath.clear();
        return false;
    }
    if (!context.pdfPath.empty())
        ::fchmod(spoolDescriptor, 0666 & ~CurrentUmask());
    writeFailed = false;
    surface = cairo_pdf_surface_create_for_stream(WriteSpool, this, size.sheetWidth, size.sheetHeight);
    surfaceWidth = size.sheetWidth;
    surfaceHeight = size.sheetHeight;
    return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}

bool PrintSpool::CloseSpoolFile()
{
    bool ok = true;
    if (surface) {
        cairo_surface_finish(surface);
        ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        surface = nullptr;
    }
    if (spoolDescriptor >= 0) {
        ok = ::fsync(spoolDescriptor) == 0 && ok;
        ok = ::close(spoolDescriptor) == 0 && ok;
        spoolDescriptor = -1;
    }
    return ok && !writeFailed;
}

void PrintSpool::DiscardSpoolFile()
{
    CloseSpoolFile();
    if (!spoolPath.empty())
        ::unlink(spoolPath.c_str());
    spoolPath.clear();
}

cairo_t* PrintSpool::StartSheet(const PrinterContext& size)
{
    if (aborted || (!surface && !OpenSpoolFile(size)))
        return nullptr;
    // A sheet of another size than the one before, set before anything is drawn on it. cairo
    // then draws only inside the whole points of the new size, so only a size changed to whole
    // points keeps all of a picture; the media's sheets never change size.
    if (size.sheetWidth != surfaceWidth || size.sheetHeight != surfaceHeight) {
        cairo_pdf_surface_set_size(surface, size.sheetWidth, size.sheetHeight);
        surfaceWidth = size.sheetWidth;
        surfaceHeight = size.sheetHeight;
    }
    sheet = cairo_create(surface);
    cairo_translate(sheet, size.printableLeft, size.printableTop);
    cairo_scale(sheet, 72.0 / size.xDpi, 72.0 / size.yDpi);
    // No clip to the printable area: the printing keeps inside it, and cairo would emit the
    // clip rounded to whole points, cutting the last column off pictures that touch it.
    return sheet;
}

bool PrintSpool::EndSheet()
{
    if (!sheet)
        return false;
    bool ok = cairo_status(sheet) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(sheet);
    sheet = nullptr;
    cairo_surface_show_page(surface);
    return ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && !writeFailed;
}

bool PrintSpool::SubmitJob()
{
    std::vector<cups_option_t> options;
    for (const auto& [name, value] : context.options)
        options.push_back({const_cast<char*>(name.c_str()), const_cast<char*>(value.c_str())});
    int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, context.destination.c_str(), spoolPath.c_str(), jobTitle.c_str(),
                             int(options.size()), options.data());
    return job > 0;
}

bool PrintSpool::EndJob()
{
    if (!context.pdfPath.empty()) {
        gathered = gathered || surface != nullptr;
        return !writeFailed;
    }
    if (!surface)
        return true; // a job without sheets sends nothing
    bool ok = CloseSpoolFile() && SubmitJob();
    DiscardSpoolFile();
    return ok;
}

void PrintSpool::AbortJob()
{
    aborted = true;
    if (sheet) {
        cairo_destroy(sheet);
        sheet = nullptr;
    }
    DiscardSpoolFile();
}

bool PrintSpool::Finish()
{
    if (context.pdfPath.empty() || !gathered || aborted)
        return !aborted;
    bool ok = CloseSpoolFile() && std::rename(spoolPath.c_str(), context.pdfPath.c_str()) == 0;
    if (ok)
        spoolPath.clear();
    DiscardSpoolFile();
    return ok;
}
