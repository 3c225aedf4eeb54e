// A printer context: where sheets go (a CUPS destination or a PDF file) and what the device
// offers there: resolution, sheet size and the printable area of the media.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <cups/cups.h>

struct PrinterContext
{
    std::string destination;      // CUPS destination name; empty for a PDF file
    std::string pdfPath;          // the PDF file that receives the sheets; empty for CUPS
    std::vector<std::pair<std::string, std::string>> options; // the job's CUPS options
    int32_t xDpi = 300;           // device pixels per inch, across and down
    int32_t yDpi = 300;
    double sheetWidth = 0;        // the whole sheet, in points
    double sheetHeight = 0;
    double printableLeft = 0;     // the printable area's top-left corner on the sheet, in points
    double printableTop = 0;
    int32_t printableWidth = 0;   // the printable area in device pixels (HORZRES, VERTRES)
    int32_t printableHeight = 0;
    bool pictureSheets = false;   // each picture on a sheet of its own size ("sheet=picture")
};

// The context of a registered printer-context handle, or nullptr.
PrinterContext* FindPrinterContext(intptr_t handle);
