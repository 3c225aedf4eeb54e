#include "PrintOnly.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "ErrorText.h"
#include "FaxOrigin.h"
#include "PageDocument.h"
#include "PagePrinting.h"

int PrintFileOnly(const QString& path)
{
    PageDocument document;
    int32_t result = document.Open(path);
    if (result >= 0) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog dialog(&printer);
        OfferPrintChoices(dialog, document.PageCount(), false, ExportPath(path, FindFaxOrigin(path), "pdf"));
        dialog.setWindowTitle(QObject::tr("Print %1").arg(QFileInfo(path).fileName()));
        if (dialog.exec() != QDialog::Accepted)
            return 0;
        result = PrintPages(document, PagesToPrint(printer, document.PageCount(), 0), printer, nullptr);
    }
    if (result < 0 && result != LIB_ERR_PRINT_CANCELLED) {
        QMessageBox::warning(nullptr, "Pagora", QObject::tr("%1: %2").arg(QFileInfo(path).fileName(), ErrorText(result)));
        return 1;
    }
    return 0;
}
