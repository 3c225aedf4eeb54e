// Printing through the image library on the destination, pages and copies chosen in Qt's
// print dialog, with a progress dialog whose Cancel stops the job through the abort procedure.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class PageDocument;
class QPrintDialog;
class QPrinter;
class QWidget;

// The library's names for a QPrinter's choice: the CUPS destination or the PDF file, and
// CUPS options (media, resolution, and on a printer what the dialog set for the sheets:
// sides, pages per sheet, banners...).
struct PrintDestination
{
    QByteArray deviceNames;
    QByteArray deviceMode;
};
PrintDestination DestinationOf(const QPrinter& printer);

// Makes the print dialog offer what printing carries out: all pages, page ranges of the
// document's pages, the page on show (when `pageOnShow`), and copies, each copy whole.
void OfferPrintChoices(QPrintDialog& dialog, int32_t pageCount, bool pageOnShow);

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
