#include "PagePrinting.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPageRanges>
#include <QProgressDialog>
#include <QTemporaryDir>

#include "PageDocument.h"
#include "PageSaving.h"
#include "lumetra.h"

#include <algorithm>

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

// The CUPS options the print dialog put on the printer, as name and value pairs (Qt keeps them
// under this private engine key).
const QPrintEngine::PrintEnginePropertyKey CUPS_OPTIONS = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString CupsOption(const QPrinter& printer, const QString& name)
{
    const QStringList options = printer.printEngine()->property(CUPS_OPTIONS).toStringList();
    for (qsizetype index = 0; index + 1 < options.size(); index += 2)
        if (options[index] == name)
            return options[index + 1];
    return {};
}

// The dialog's options that the page list carries out itself rather than the destination, and
// those that act across the sheets of a job.
bool IsPrinterOption(const QString& name)
{
    static const QStringList notGiven = {"page-set", "outputorder", "page-ranges", "copies", "collate",
                                         "sides", "number-up", "number-up-layout", "job-sheets"};
    return !notGiven.contains(name);
}

QString QuotedOption(const QString& name, const QString& value)
{
    return value.contains(' ') ? QString("%1='%2'").arg(name, value) : QString("%1=%2").arg(name, value);
}

// The paper by the name CUPS knows it, a size of the user's own as a custom one.
QString MediaOf(const QPageSize& paper)
{
    if (paper.id() != QPageSize::Custom)
        return paper.key();
    const QSizeF size = paper.size(QPageSize::Millimeter);
    return QString("custom_page_%1x%2mm").arg(size.width(), 0, 'f', 2).arg(size.height(), 0, 'f', 2);
}

// Hides or fixes the choices of the printer's properties, once that dialog is made (Qt makes it
// when the Properties button is first pressed, and again for another printer).
class PropertiesLimits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildPolished)
            if (auto* properties = qobject_cast<QDialog*>(static_cast<QChildEvent*>(event)->child()))
                Limit(*properties);
        return QObject::eventFilter(watched, event);
    }

private:
    // Qt's widgets by their object names.
    static void Limit(QDialog& properties)
    {
        if (auto* portrait = properties.findChild<QWidget*>("portrait"))
            portrait->parentWidget()->setEnabled(false);
        if (auto* margin = properties.findChild<QWidget*>("topMargin"))
            margin->parentWidget()->hide();
        for (const char* fixed : {"pagesPerSheetButtonGroup", "bannerPagesGroupBox"})
            if (auto* group = properties.findChild<QWidget*>(fixed))
                group->setEnabled(false);
    }
};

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
    const QString media = MediaOf(printer.pageLayout().pageSize());
    if (!media.isEmpty())
        options << "media=" + media;
    if (printer.resolution() > 0)
        options << QString("Resolution=%1dpi").arg(printer.resolution());
    if (printer.outputFormat() != QPrinter::PdfFormat)
        options << PrinterOptions(printer.printEngine()->property(CUPS_OPTIONS).toStringList());
    destination.deviceMode = options.join(' ').toLatin1();
    return destination;
}

QStringList PrinterOptions(const QStringList& dialogOptions)
{
    QStringList options;
    for (qsizetype index = 0; index + 1 < dialogOptions.size(); index += 2)
        if (IsPrinterOption(dialogOptions[index]))
            options << QuotedOption(dialogOptions[index], dialogOptions[index + 1]);
    return options;
}

// Qt's widgets are found by their object names.
void OfferPrintChoices(QPrintDialog& dialog, int32_t pageCount, bool pageOnShow, const QString& pdfPath)
{
    dialog.printer()->setFromTo(1, pageCount);
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, pageOnShow);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    for (const char* fixed : {"colorMode", "duplex"})
        if (auto* group = dialog.findChild<QWidget*>(fixed))
            group->setEnabled(false);
    if (auto* file = dialog.findChild<QLineEdit*>("filename"))
        file->setText(pdfPath);
    dialog.installEventFilter(new PropertiesLimits(&dialog));
}

std::vector<int32_t> PagesToPrint(const QPrinter& printer, int32_t pageCount, int32_t pageOnShow)
{
    std::vector<int32_t> pages;
    switch (printer.printRange()) {
    case QPrinter::CurrentPage:
        pages.push_back(pageOnShow);
        break;
    case QPrinter::PageRange:
        for (const QPageRanges::Range& range : printer.pageRanges().toRangeList())
            for (int page = std::max(1, range.from); page <= std::min(pageCount, range.to); ++page)
                pages.push_back(page - 1);
        break;
    default:
        for (int32_t page = 0; page < pageCount; ++page)
            pages.push_back(page);
    }
    return ArrangePages(pages, CupsOption(printer, "page-set"),
                        CupsOption(printer, "outputorder") == "reverse" || printer.pageOrder() == QPrinter::LastPageFirst,
                        printer.copyCount());
}

std::vector<int32_t> ArrangePages(std::vector<int32_t> pages, const QString& pageSet, bool reverse, int copies)
{
    if (pageSet == "odd" || pageSet == "even")
        std::erase_if(pages, [odd = pageSet == "odd"](int32_t page) { return (page % 2 == 0) != odd; });
    if (reverse)
        std::reverse(pages.begin(), pages.end());
    const std::vector<int32_t> once = pages;
    for (int copy = 1; copy < copies; ++copy)
        pages.insert(pages.end(), once.begin(), once.end());
    return pages;
}

namespace {

bool IsWholeFileAsStored(const PageDocument& document, const std::vector<int32_t>& pages)
{
    if (document.HasTurnedPages() || pages.size() != size_t(document.PageCount()))
        return false;
    for (size_t index = 0; index < pages.size(); ++index)
        if (pages[index] != int32_t(index))
            return false;
    return true;
}

// The pages, as turned, in a TIFF file of their own, for one print call.
int32_t WritePrintFile(const PageDocument& document, const std::vector<int32_t>& pages, const QByteArray& path)
{
    const SaveFormat plain{{}, {}, FT_TIFF, CMP_NONE, true};
    for (size_t index = 0; index < pages.size(); ++index) {
        const int32_t image = document.OpenTurnedPage(pages[index]);
        if (image < 0)
            return image;
        const int32_t saved = SavePage(image, path, plain, index > 0);
        LIBCloseImage(image);
        if (saved < 0)
            return saved;
    }
    return 0;
}

}

int32_t PrintPages(const PageDocument& document, const std::vector<int32_t>& pages, const QPrinter& printer, QWidget* parent)
{
    return PrintPages(document, pages, DestinationOf(printer), parent);
}

int32_t PrintPages(const PageDocument& document, const std::vector<int32_t>& pages, const PrintDestination& destination,
                   QWidget* parent)
{
    if (!document.IsOpen())
        return LIB_ERR_ARGUMENT;
    if (pages.empty())
        return 0;
    // The file is printed as it is stored when that is what was asked; otherwise the pages go
    // through a file of their own, so that one print call takes them all in order.
    QTemporaryDir folder;
    QByteArray printed = QFile::encodeName(document.Path());
    if (!IsWholeFileAsStored(document, pages)) {
        printed = QFile::encodeName(folder.filePath("pages.tif"));
        const int32_t written = folder.isValid() ? WritePrintFile(document, pages, printed) : LIB_ERR_SAVE_HEADER;
        if (written < 0)
            return written;
    }

    QProgressDialog progress(QCoreApplication::translate("pagora", "Printing..."),
                             QCoreApplication::translate("pagora", "Cancel"), 0, int(pages.size()), parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    runningProgress = &progress;
    int32_t pageCounter = 0;
    const int32_t result = LIBPrintDocument(reinterpret_cast<uintptr_t>(printed.constData()), destination.deviceMode.constData(),
                                            destination.deviceNames.constData(), KeepPrinting, ShowPrintProgress,
                                            reinterpret_cast<intptr_t>(&progress), &pageCounter, 0, 0, 0);
    runningProgress = nullptr;
    return result < 0 ? result : 0;
}
