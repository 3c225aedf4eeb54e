// Printing through the image library on the destination, pages and copies chosen in Qt's
// print dialog, with a progress dialog whose Cancel stops the job through the abort procedure.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class PageDocument;
class QPrintDialog;
class QPrinter;
class QWidget;

// The library's names for a QPrinter's choice: the CUPS destination or the PDF file, and
// CUPS options (media, resolution, and on a printer the PrinterOptions() of the dialog).
struct PrintDestination
{
    QByteArray deviceNames;
    QByteArray deviceMode;
};
PrintDestination DestinationOf(const QPrinter& printer);

// Of the print dialog's CUPS options (name, value, name, value...), those a printer is given,
// as "name=value": the library prints every page as a job of its own, so options that act
// across the sheets of a job (sides, pages per sheet, banner pages) are left out, and so are
// those the page list carries out (page set, order, ranges, copies).
QStringList PrinterOptions(const QStringList& dialogOptions);

// Makes the print dialog offer what printing carries out: all pages, page ranges of the
// document's pages, the page on show (when `pageOnShow`), copies, each copy whole, and the
// paper; it proposes `pdfPath` for printing into a file. What cannot be carried out is shown
// fixed: colour mode and two-sided printing, and in the printer's properties portrait
// orientation, pages per sheet and banner pages; the margins (the printer's own, or none in a
// PDF file) are not shown.
void OfferPrintChoices(QPrintDialog& dialog, int32_t pageCount, bool pageOnShow, const QString& pdfPath);

// The pages the printer's settings ask for (all, the page on show, or page ranges; odd or
// even pages only; in reverse order), numbered from 0, repeated whole for each copy.
std::vector<int32_t> PagesToPrint(const QPrinter& printer, int32_t pageCount, int32_t pageOnShow);
// The pages chosen, keeping only the odd or even page numbers ("odd", "even", else all),
// reversed if asked, and repeated whole for each copy.
std::vector<int32_t> ArrangePages(std::vector<int32_t> pages, const QString& pageSet, bool reverse, int copies);

// Prints `pages` of the document, each as turned, as one print call on the printer's
// destination, or on `destination`. Returns 0 or a negative library code.
int32_t PrintPages(const PageDocument& document, const std::vector<int32_t>& pages, const QPrinter& printer, QWidget* parent);
int32_t PrintPages(const PageDocument& document, const std::vector<int32_t>& pages, const PrintDestination& destination,
                   QWidget* parent);
