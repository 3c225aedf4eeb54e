#include "PagePrinting.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPrinter>
#include <QProgressDialog>

#include "PageDocument.h"
#include "lumetra.h"

namespace {

// The library calls the abort procedure without a caller value, so the dialog of the one
// job that runs at a time is kept here.
QProgressDialog* runningProgress = nullptr;

int32_t KeepPrinting(intptr_t, int32_t)
{
    QCoreApplication::processEvents();
    return runningProgress && runningProgress->wasCanceled() ? 0 : 1;
}

// `counter` is the page being printed, or its complement once that page is done.
void ShowPrintProgress(intptr_t user, int32_t counter, int32_t)
{
    auto* progress = reinterpret_cast<QProgressDialog*>(user);
    const int32_t page = counter < 0 ? ~counter : counter;
    if (page > progress->maximum())
        progress->setMaximum(page);
    progress->setLabelText(QCoreApplication::translate("pagora", "Printing page %1 of %2").arg(page).arg(progress->maximum()));
    progress->setValue(counter < 0 ? page : page - 1);
    QCoreApplication::processEvents();
}

}

PrintDestination DestinationOf(const QPrinter& printer)
{
    PrintDestination destination;
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        QString file = printer.outputFileName();
        if (!file.endsWith(".pdf", Qt::CaseInsensitive))
            file += ".pdf";
        destination.deviceNames = file.toLocal8Bit();
    } else {
        destination.deviceNames = printer.printerName().toLocal8Bit();
    }
    QStringList options;
    const QString media = printer.pageLayout().pageSize().key();
    if (!media.isEmpty())
        options << "media=" + media;
    if (printer.resolution() > 0)
        options << QString("Resolution=%1dpi").arg(printer.resolution());
    if (printer.copyCount() > 1)
        options << QString("copies=%1").arg(printer.copyCount());
    destination.deviceMode = options.join(' ').toLatin1();
    return destination;
}

int32_t PrintDocument(const PageDocument& document, bool pageOnShow, const QPrinter& printer, QWidget* parent)
{
    if (!document.IsOpen())
        return LIB_ERR_ARGUMENT;
    const PrintDestination destination = DestinationOf(printer);
    QProgressDialog progress(QCoreApplication::translate("pagora", "Printing..."),
                             QCoreApplication::translate("pagora", "Cancel"), 0, pageOnShow ? 1 : document.PageCount(), parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    runningProgress = &progress;

    int32_t pageCounter = 0;
    const uintptr_t what = pageOnShow ? uintptr_t(document.Image()) : document.FileReference();
    const int32_t options = pageOnShow ? PRINT_OPEN_IMAGE : 0;
    const int32_t result = LIBPrintDocument(what, destination.deviceMode.constData(), destination.deviceNames.constData(),
                                            KeepPrinting, ShowPrintProgress, reinterpret_cast<intptr_t>(&progress),
                                            &pageCounter, options, 0, 0);
    runningProgress = nullptr;
    return result < 0 ? result : 0;
}
