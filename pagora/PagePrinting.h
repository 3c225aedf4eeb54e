// Printing through the image library on the destination and options chosen in Qt's print
// dialog, with a progress dialog whose Cancel stops the job through the abort procedure.
#pragma once

#include <QByteArray>

#include <cstdint>

class PageDocument;
class QPrinter;
class QWidget;

// The library's names for a QPrinter's choice: the CUPS destination or the PDF file, and
// CUPS options (media, resolution, copies).
struct PrintDestination
{
    QByteArray deviceNames;
    QByteArray deviceMode;
};
PrintDestination DestinationOf(const QPrinter& printer);

// Prints every page of the document's file as stored, or with `pageOnShow` only the page
// on show as it is turned. Returns 0 or a negative library code.
int32_t PrintDocument(const PageDocument& document, bool pageOnShow, const QPrinter& printer, QWidget* parent);
