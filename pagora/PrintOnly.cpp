/*
 * Runs the three modes without a main window; each opens the file into its own PageDocument and
 * turns a library result into an exit status. PrintFileOnly shows the print dialog, offering a PDF
 * path built from the file and its fax origin, then prints the pages picked and reports a failure
 * in a message box. The quiet modes print every page to a default PrintDestination or export every
 * page as PDF, and report a failure on standard error through Told.
 */
#include "PrintOnly.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdio>
#include <vector>

#include "ErrorText.h"
#include "FaxOrigin.h"
#include "PageDocument.h"
#include "PageExport.h"
#include "PagePrinting.h"

namespace {

// 0, or 1 after telling the failure on standard error.
int Told(const QString& path, int32_t result)
{
    if (result >= 0)
        return 0;
    // The path is written in the file system's encoding and the message in the local 8-bit one.
    std::fprintf(stderr, "pagora: %s: %s\n", QFile::encodeName(path).constData(), ErrorText(result).toLocal8Bit().constData());
    return 1;
}

std::vector<int32_t> EveryPage(const PageDocument& document)
{
    std::vector<int32_t> pages;
    for (int32_t page = 0; page < document.PageCount(); ++page)
        pages.push_back(page);
    return pages;
}

}

int PrintFileOnly(const QString& path)
{
    PageDocument document;
    int32_t result = document.Open(path);
    if (result >= 0) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer);
        OfferPrintChoices(dialog, document.PageCount(), false, ExportPath(path, FindFaxOrigin(path), "pdf"));
        dialog.setWindowTitle(QObject::tr("Print %1").arg(QFileInfo(path).fileName()));
        // Closing the dialog without accepting prints nothing and exits with 0.
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        result = PrintPages(document, PagesToPrint(printer, document.PageCount(), 0), printer, nullptr);
    }
    // A failed open also lands here; a print cancelled during PrintPages counts as success and
    // shows no message.
    if (result < 0 && result != LIB_ERR_PRINT_CANCELLED) {
        QMessageBox::warning(nullptr, "Pagora", QObject::tr("%1: %2").arg(QFileInfo(path).fileName(), ErrorText(result)));
        return 1;
    }
    return 0;
}

// The default destination with its own paper and resolution.
int PrintFileQuietly(const QString& path)
{
    PageDocument document;
    int32_t result = document.Open(path);
    if (result >= 0)
        result = PrintPages(document, EveryPage(document), PrintDestination {}, nullptr);
    return Told(path, result);
}

int ExportPdfQuietly(const QString& path, const QString& pdfPath)
{
    PageDocument document;
    const int32_t opened = document.Open(path);
    // A failed open is told against the input file, a failed export against the PDF path.
    if (opened < 0)
        return Told(path, opened);
    return Told(pdfPath, ExportPdfFile(document, pdfPath, nullptr));
}
