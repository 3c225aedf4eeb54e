// Turns that last while the file is open, and what leaves the viewer: printing the pages and
// copies asked for, saving the turned pages back, exporting PDF and PNG, and printing and
// exporting from the command line without a window.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "Fixtures.h"
#include "PagePrinting.h"
#include "PageSaving.h"
#include "PageView.h"
#include "PrivateScheduler.h"
#include "ViewerWindow.h"
#include "lumetra.h"

namespace {

// A page that is white but for a black block in its top left corner, so that any turn shows.
Bilevel CornerPage(int width, int height)
{
    Bilevel page{width, height, std::vector<uint8_t>(size_t(width) * size_t(height), 0)};
    for (int y = 0; y < height * 3 / 10; ++y)
        for (int x = 0; x < width / 4; ++x)
            page.black[size_t(y) * size_t(width) + size_t(x)] = 1;
    return page;
}

Bilevel HalfTurned(const Bilevel& page)
{
    Bilevel turned = page;
    std::reverse(turned.black.begin(), turned.black.end());
    return turned;
}

// The output of a program run (pdfinfo), or "".
QString Output(const QString& program, const QStringList& arguments)
{
    const QString file = TempFile(program + ".txt");
    if (Run(program, arguments, file) != 0)
        return {};
    QFile text(file);
    return text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString();
}

int PdfPageCount(const QString& pdf)
{
    for (const QString& line : Output("pdfinfo", {pdf}).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// The share of dark pixels in a part of a picture, the part given in hundredths of its size.
double DarkShare(const Bilevel& picture, int left, int top, int right, int bottom)
{
    int dark = 0, all = 0;
    for (int y = picture.height * top / 100; y < picture.height * bottom / 100; ++y)
        for (int x = picture.width * left / 100; x < picture.width * right / 100; ++x, ++all)
            dark += picture.At(x, y);
    return all ? double(dark) / all : 0;
}

class PagoraOutput : public ViewerWindow {
protected:
    // A three-page fax whose third page has a black block in its top left corner, turned
    // upside down in the viewer and left behind by going to other pages.
    void OpenFaxWithThirdPageTurned(const QString& name)
    {
        Open(WriteFaxTiff(name, {{MakePage(1728, 1100, 1), false}, {MakePage(1728, 2200, 2), true}, {CornerPage(1728, 1100), false}}));
        ASSERT_EQ(window->Document().PageCount(), 3);
        ASSERT_EQ(window->ShowPage(2), QString());
        third = LibraryRows(window->Document().Image());
        ASSERT_EQ(window->TurnPage(Turn::HalfTurn), QString());
        ASSERT_EQ(window->ShowPage(1), QString());
        ASSERT_EQ(window->ShowPage(0), QString());
    }

    Bilevel third; // the third page's rows as stored
};

TEST_F(PagoraOutput, ATurnLastsAcrossPageChangesAndComposesWithLaterTurns)
{
    OpenFaxWithThirdPageTurned("lasting.tif");
    EXPECT_TRUE(window->Document().HasTurnedPages());
    ASSERT_EQ(window->ShowPage(2), QString());
    EXPECT_TRUE(window->Document().IsTurned());
    EXPECT_TRUE(LibraryRows(window->Document().Image()).black == HalfTurned(third).black);

    // Two more quarter turns the same way give the page back as stored.
    ASSERT_EQ(window->TurnPage(Turn::Right), QString());
    ASSERT_EQ(window->ShowPage(0), QString());
    ASSERT_EQ(window->ShowPage(2), QString());
    ASSERT_EQ(window->TurnPage(Turn::Right), QString());
    EXPECT_FALSE(window->Document().HasTurnedPages());
    EXPECT_TRUE(LibraryRows(window->Document().Image()).black == third.black);
}

TEST_F(PagoraOutput, PrintingAllPagesTakesEveryPageAsTurned)
{
    if (!Have("pdftoppm") || !Have("pdfinfo"))
        GTEST_SKIP() << "poppler-utils are missing";
    OpenFaxWithThirdPageTurned("printed.tif");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(TempFile("printed.pdf"));
    ASSERT_EQ(window->Print(printer), QString());
    ASSERT_EQ(PdfPageCount(TempFile("printed.pdf")), 3);
    ASSERT_EQ(::Run("pdftoppm", {"-f", "3", "-l", "3", "-r", "20", "-gray", "-singlefile", TempFile("printed.pdf"), TempFile("third")}), 0);
    const Bilevel sheet = ReadPicture(TempFile("third.pgm"));
    ASSERT_GT(sheet.width, 100);
    // The block is now in the picture's bottom right corner; its top left corner is white.
    EXPECT_GT(DarkShare(sheet, 82, 76, 94, 90), 0.9);
    EXPECT_LT(DarkShare(sheet, 5, 5, 20, 20), 0.1);
}

// The page ranges, copies and paper (a named size or one of the user's own) the dialog asks for.
TEST_F(PagoraOutput, PrintingTakesThePageRangesCopiesAndPaperAsked)
{
    if (!Have("pdfinfo"))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
    Open(WriteFaxTiff("ranges.tif", {{MakePage(1728, 1100, 1), false}, {MakePage(1728, 1100, 2), false}, {MakePage(1728, 1100, 3), false}}));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QPageSize a4(QPageSize::A4), a5(QPageSize::A5), own(QSizeF(100, 150), QPageSize::Millimeter);
    const struct
    {
        QPrinter::PrintRange range;
        int from, to, copies;
        QPageSize paper;
        int sheets;
    } cases[] = {
        {QPrinter::PageRange, 2, 3, 1, a4, 2},
        {QPrinter::PageRange, 3, 3, 1, a4, 1},
        {QPrinter::PageRange, 2, 3, 2, a4, 4},
        {QPrinter::AllPages, 0, 0, 2, a5, 12},     // a page runs on over two sheets
        {QPrinter::CurrentPage, 0, 0, 3, own, 6},
    };
    int index = 0;
    for (const auto& asked : cases) {
        SCOPED_TRACE(index);
        const QString pdf = TempFile(QString("range-%1.pdf").arg(index++));
        printer.setOutputFileName(pdf);
        printer.setPrintRange(asked.range);
        printer.setFromTo(asked.from, asked.to);
        printer.setCopyCount(asked.copies);
        printer.setPageSize(asked.paper);
        ASSERT_EQ(window->Print(printer), QString());
        EXPECT_EQ(PdfPageCount(pdf), asked.sheets);
        const QRegularExpressionMatch size =
            QRegularExpression("Page size: +([0-9.]+) x ([0-9.]+) pts").match(Output("pdfinfo", {pdf}));
        ASSERT_TRUE(size.hasMatch());
        EXPECT_NEAR(size.captured(1).toDouble(), asked.paper.sizePoints().width(), 1.0);
        EXPECT_NEAR(size.captured(2).toDouble(), asked.paper.sizePoints().height(), 1.0);
    }
}

// The dialog offers nothing that printing cannot carry out: colour mode, two-sided printing,
// orientation, margins, pages per sheet and banner pages are fixed; a PDF file is proposed
// under the export name in the documents folder.
TEST_F(PagoraOutput, ThePrintDialogOffersOnlyWhatPrintingCarriesOut)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    ASSERT_TRUE(QDir().mkpath(documents));
    Open(WriteFaxTiff("offered.tif"));
    bool seen = false, propertiesSeen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        for (const char* fixed : {"colorMode", "duplex"}) {
            auto* widget = dialog->findChild<QWidget*>(fixed);
            ASSERT_NE(widget, nullptr) << fixed;
            EXPECT_FALSE(widget->isEnabled()) << fixed;
        }
        auto* file = dialog->findChild<QLineEdit*>("filename");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->text().toStdString(), QDir(documents).filePath("offered.pdf").toStdString());
        QTimer::singleShot(0, [&] {
            auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(properties, dialog);
            propertiesSeen = true;
            for (const char* fixed : {"portrait", "landscape", "pagesPerSheetCombo", "startBannerPageCombo"}) {
                auto* widget = properties->findChild<QWidget*>(fixed);
                ASSERT_NE(widget, nullptr) << fixed;
                EXPECT_FALSE(widget->isEnabled()) << fixed;
            }
            for (const char* hidden : {"topMargin", "leftMargin"}) {
                auto* widget = properties->findChild<QWidget*>(hidden);
                ASSERT_NE(widget, nullptr) << hidden;
                EXPECT_FALSE(widget->isVisibleTo(properties)) << hidden;
            }
            properties->reject();
        });
        dialog->findChild<QPushButton*>("properties")->click();
        dialog->reject();
    });
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(propertiesSeen);
}

// Of the print dialog's CUPS options a printer is given those that hold for a job of one page:
// every page is a job of its own, so two-sided printing, pages per sheet and banner pages
// cannot work, and the page list carries out page set, order, ranges and copies.
TEST(PagoraPageList, OnlyOptionsOfOnePageJobsGoToThePrinter)
{
    const QStringList dialog = {"sides", "two-sided-long-edge", "number-up", "2", "number-up-layout", "lrtb",
                                "job-sheets", "standard,none", "page-set", "odd", "outputorder", "reverse",
                                "page-ranges", "1-2", "job-priority", "80", "job-billing", "fax office",
                                "media-type", "photographic"};
    EXPECT_EQ(PrinterOptions(dialog), QStringList({"job-priority=80", "job-billing='fax office'", "media-type=photographic"}));
}

// Odd or even pages and the reverse order, from the dialog's Options, are carried out in the
// page list, since every page goes to the printer as a job of its own.
TEST(PagoraPageList, PageSetAndReverseOrderChooseAndOrderThePages)
{
    const std::vector<int32_t> all = {0, 1, 2, 3, 4}, range = {1, 2, 3};
    const struct
    {
        std::vector<int32_t> chosen;
        QString pageSet;
        bool reverse;
        int copies;
        std::vector<int32_t> pages;
    } cases[] = {
        {all, "all", false, 1, {0, 1, 2, 3, 4}},
        {all, "odd", false, 1, {0, 2, 4}},
        {range, "even", false, 1, {1, 3}},
        {range, "", true, 2, {3, 2, 1, 3, 2, 1}},
        {all, "odd", true, 1, {4, 2, 0}},
    };
    for (const auto& asked : cases) {
        SCOPED_TRACE(asked.pageSet.toStdString());
        EXPECT_EQ(ArrangePages(asked.chosen, asked.pageSet, asked.reverse, asked.copies), asked.pages);
    }
}

TEST_F(PagoraOutput, SavingWritesTheTurnedPagesBackInTheFilesOwnCoding)
{
    if (!Have("tiffsplit") || !Have("tifftopnm") || !Have("tiffinfo"))
        GTEST_SKIP() << "libtiff-tools or netpbm are missing";
    OpenFaxWithThirdPageTurned("saved.tif");
    const QString path = window->Document().Path();
    const std::vector<Bilevel> before = ReadTiffPages(path);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(window->SaveTurnedPages(), QString());
    EXPECT_FALSE(window->Document().HasTurnedPages());
    EXPECT_EQ(window->Document().Page(), 0);
    EXPECT_FALSE(QFile::exists(path + ".part"));

    const std::vector<Bilevel> after = ReadTiffPages(path);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(after[0].black == before[0].black);
    EXPECT_TRUE(after[1].black == before[1].black);
    EXPECT_TRUE(after[2].black == HalfTurned(before[2]).black);
    EXPECT_EQ(Output("tiffinfo", {path}).count("CCITT Group 3"), 3);
}

// Save As onto the file on show writes it as Save does: every page, each as turned, after
// which the file is shown as stored, so that nothing counts as unsaved and no later Save turns
// a page twice. Fewer pages over it (the page on show, or a one-page format) are refused, since
// the file's other pages would be lost while the window still shows them.
TEST_F(PagoraOutput, SavingAsOverTheFileOnShowWritesEveryPageAndLeavesNothingUnsaved)
{
    if (!Have("tiffsplit") || !Have("tifftopnm"))
        GTEST_SKIP() << "libtiff-tools or netpbm are missing";
    const int pcx = int(std::find_if(SaveFormats().begin(), SaveFormats().end(), [](const SaveFormat& f) { return !f.manyPages; }) -
                        SaveFormats().begin());
    const struct
    {
        const char* name;
        int format;
        bool allPages;
        bool refused;
    } cases[] = {
        {"this page", 0, false, true},
        {"a one-page format", pcx, true, true},
        {"all pages", 0, true, false},
    };
    for (const auto& saving : cases) {
        SCOPED_TRACE(saving.name);
        OpenFaxWithThirdPageTurned("over.tif");
        const QString path = window->Document().Path();
        ASSERT_EQ(window->ShowPage(2), QString());
        const std::vector<Bilevel> before = ReadTiffPages(path);
        ASSERT_EQ(before.size(), 3u);
        // The same file by another spelling of its path.
        const QString samePath = QFileInfo(path).dir().path() + "/./" + QFileInfo(path).fileName();
        const QString failure = window->SaveAs(samePath, saving.format, saving.allPages);
        EXPECT_EQ(failure.isEmpty(), !saving.refused) << failure.toStdString();
        EXPECT_EQ(window->Document().HasTurnedPages(), saving.refused);
        EXPECT_EQ(window->Document().PageCount(), 3);
        EXPECT_EQ(window->Document().Page(), 2);
        const std::vector<Bilevel> after = ReadTiffPages(path);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_TRUE(after[2].black == (saving.refused ? before[2] : HalfTurned(before[2])).black);
        EXPECT_TRUE(after[0].black == before[0].black);
    }
    // Nothing is left to save: closing does not ask.
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = true;
            box->button(QMessageBox::Discard)->click();
        }
    });
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(asked);
}

// PCX and DCX files keep their type when the turned pages are written back.
TEST_F(PagoraOutput, SavingKeepsPcxAndDcxFilesAsTheyAre)
{
    const std::vector<Bilevel> pages = {MakePage(640, 480, 5), MakePage(803, 611, 6)};
    const struct
    {
        QString path;
        int32_t fileType;
    } cases[] = {{WritePcx("turned.pcx", pages[1]), FT_PCX}, {WriteDcx("turned.dcx", pages), FT_DCX}};
    for (const auto& file : cases) {
        SCOPED_TRACE(file.path.toStdString());
        Open(file.path);
        const int32_t last = window->Document().PageCount() - 1;
        ASSERT_EQ(window->ShowPage(last), QString());
        ASSERT_EQ(window->TurnPage(Turn::Left), QString());
        const Bilevel turned = LibraryRows(window->Document().Image());
        ASSERT_EQ(window->SaveTurnedPages(), QString());

        PageDocument saved;
        ASSERT_EQ(saved.Open(file.path), 0);
        EXPECT_EQ(saved.Metric().fileType, file.fileType);
        ASSERT_EQ(saved.PageCount(), last + 1);
        ASSERT_EQ(saved.GoToPage(last), 0);
        const Bilevel rows = LibraryRows(saved.Image());
        EXPECT_EQ(rows.width, pages[1].height);
        EXPECT_TRUE(rows.black == turned.black);
        if (last > 0) {
            ASSERT_EQ(saved.GoToPage(0), 0);
            EXPECT_TRUE(LibraryRows(saved.Image()).black == pages[0].black);
        }
    }
}

// Leaving a file with turned pages, by closing the window (Ctrl+W) or by opening another file
// (here dropped on the window), asks; Save keeps the turns in the file, Discard leaves it as
// stored, Cancel stays.
TEST_F(PagoraOutput, LeavingAFileWithTurnedPagesAsksWhetherToSaveThem)
{
    if (!Have("tiffsplit") || !Have("tifftopnm"))
        GTEST_SKIP() << "libtiff-tools or netpbm are missing";
    const QString other = WriteFaxTiff("other.tif");
    ASSERT_FALSE(other.isEmpty());
    auto dropOther = [this, &other] {
        QMimeData dropped;
        dropped.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter); // the drop goes where the drag entered
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
    };
    auto closeByKey = [this] { QTest::keyClick(window.get(), Qt::Key_W, Qt::ControlModifier); };
    const struct
    {
        const char* name;
        std::function<void()> leave;
        QMessageBox::StandardButton answer;
        bool left;   // the window went on to the other file, or closed
        bool turned; // the stored file's page 3 is turned
    } cases[] = {
        {"open, cancel", dropOther, QMessageBox::Cancel, false, false},
        {"open, discard", dropOther, QMessageBox::Discard, true, false},
        {"open, save", dropOther, QMessageBox::Save, true, true},
        {"close, cancel", closeByKey, QMessageBox::Cancel, false, false},
        {"close, save", closeByKey, QMessageBox::Save, true, true},
    };
    for (const auto& leaving : cases) {
        SCOPED_TRACE(leaving.name);
        OpenFaxWithThirdPageTurned("asked.tif");
        const QString path = window->Document().Path();
        window->activateWindow(); // a box before had the keyboard
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        const std::vector<Bilevel> before = ReadTiffPages(path);
        ASSERT_EQ(before.size(), 3u);
        bool asked = false;
        QTimer::singleShot(0, [&asked, &leaving] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            asked = box->text() == "Save the turned pages?";
            box->button(leaving.answer)->click();
        });
        leaving.leave();
        EXPECT_TRUE(asked);
        const bool stayed = window->isVisible() && window->Document().Path() == path;
        EXPECT_EQ(stayed, !leaving.left);
        EXPECT_EQ(window->Document().Path() == path && window->Document().HasTurnedPages(), !leaving.left);
        const std::vector<Bilevel> after = ReadTiffPages(path);
        ASSERT_EQ(after.size(), 3u);
        EXPECT_TRUE(after[2].black == (leaving.turned ? HalfTurned(before[2]) : before[2]).black);
    }
}

// The File menu's keys, named outright where the platform's key scheme has none (Save As).
TEST_F(PagoraOutput, FileKeysOpenTheirDialogs)
{
    Open(WriteFaxTiff("keys.tif"));
    const struct
    {
        QKeyCombination key;
        QString dialog; // its title
    } cases[] = {
        {Qt::CTRL | Qt::Key_O, "Open"},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_S, "Save As"},
        {Qt::CTRL | Qt::Key_P, "Print"},
    };
    for (const auto& pressed : cases) {
        SCOPED_TRACE(pressed.dialog.toStdString());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QString shown;
        QTimer::singleShot(0, [&shown] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle();
                dialog->reject();
            }
        });
        QTest::keyClick(window.get(), pressed.key.key(), pressed.key.keyboardModifiers());
        EXPECT_EQ(shown, pressed.dialog);
    }
}

// Each page on a sheet of its own physical size: a fine page and a short standard one.
TEST_F(PagoraOutput, ExportAsPdfGivesOnePageEachAtItsPhysicalSize)
{
    if (!Have("pdfinfo"))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
    Open(WriteFaxTiff("export.tif", {{MakePage(1728, 2200, 1), true}, {MakePage(1728, 800, 2), false}}));
    const QString pdf = TempFile("export.pdf");
    ASSERT_EQ(window->ExportPdf(pdf), QString());
    EXPECT_EQ(PdfPageCount(pdf), 2);
    QList<QSizeF> sheets;
    for (const QString& line : Output("pdfinfo", {"-f", "1", "-l", "2", pdf}).split('\n')) {
        const QRegularExpressionMatch size = QRegularExpression("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+) pts").match(line);
        if (size.hasMatch())
            sheets << QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    }
    ASSERT_EQ(sheets.size(), 2);
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(page + 1);
        // To within a point: the sheet is rounded up to whole points.
        const PictureMetric& metric = window->Document().PageMetric(page);
        EXPECT_NEAR(sheets[page].width(), 72.0 * metric.width / metric.xDpi + 0.5, 0.5);
        EXPECT_NEAR(sheets[page].height(), 72.0 * metric.height / metric.yDpi + 0.5, 0.5);
    }
    EXPECT_LT(sheets[1].height(), sheets[0].height() * 3 / 4);
}

TEST_F(PagoraOutput, ExportAsPngGivesThePagesRowsInTrueProportions)
{
    Open(WriteFaxTiff("png.tif"));
    const Bilevel standard = LibraryRows(window->Document().Image());
    ASSERT_EQ(window->ShowPage(1), QString());
    ASSERT_EQ(window->TurnPage(Turn::MirrorHorizontally), QString());
    const Bilevel fine = LibraryRows(window->Document().Image());
    ASSERT_EQ(window->ExportPng(TempFile("page.png"), false), QString());
    EXPECT_TRUE(ReadPicture(TempFile("page.png")).black == fine.black);

    ASSERT_EQ(window->ExportPng(TempFile("every.png"), true), QString());
    const Bilevel first = ReadPicture(TempFile("every.png"));
    ASSERT_EQ(first.width, standard.width);
    ASSERT_EQ(first.height, standard.height * 2); // standard rows are twice as tall as wide
    for (int y = 0; y < first.height; ++y)
        for (int x = 0; x < first.width; ++x)
            if (first.At(x, y) != standard.At(x, y / 2)) {
                ADD_FAILURE() << "pixel " << x << "," << y;
                return;
            }
    EXPECT_TRUE(ReadPicture(TempFile("every-2.png")).black == fine.black);
}

// pagora --print and --export-pdf without a display, as a timer's background check starts them:
// every page to the default printer of a private scheduler, one job per page, or into a PDF
// file of one sheet per page; a file that cannot be opened is named on standard error.
TEST(PagoraQuietModes, PrintAndExportEveryPageWithoutADisplay)
{
    if (!lumetra_test::PrivateScheduler::Available() || !Have("pdfinfo"))
        GTEST_SKIP() << "cups-daemon or poppler-utils are missing";
    const QString fax = WriteFaxTiff("quiet.tif");
    ASSERT_FALSE(fax.isEmpty());
    const QByteArray cupsServer = qgetenv("CUPS_SERVER");
    const std::function<void()> restore = [&cupsServer] {
        cupsServer.isNull() ? qunsetenv("CUPS_SERVER") : qputenv("CUPS_SERVER", cupsServer);
    };
    lumetra_test::PrivateScheduler scheduler(TempFile("quiet-cups").toStdString());
    const bool started = scheduler.Start();
    const auto run = [](const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(name);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(PAGORA_PROGRAM, arguments);
        program.waitForFinished(30000);
        return std::pair(program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
                         QString::fromLocal8Bit(program.readAllStandardError()));
    };

    const auto printed = run({"--print", fax});
    const auto exported = run({"--export-pdf", fax, TempFile("quiet.pdf")});
    const auto missing = run({"--export-pdf", TempFile("missing.tif"), TempFile("missing.pdf")});
    const bool arrived = started && scheduler.WaitForJobs(2);
    const size_t jobs = scheduler.Arrived().size();
    restore();

    ASSERT_TRUE(started) << "no private CUPS scheduler";
    EXPECT_EQ(printed.first, 0) << printed.second.toStdString();
    EXPECT_TRUE(arrived);
    EXPECT_EQ(jobs, 2u);
    EXPECT_EQ(exported.first, 0) << exported.second.toStdString();
    EXPECT_EQ(PdfPageCount(TempFile("quiet.pdf")), 2);
    EXPECT_EQ(missing.first, 1);
    EXPECT_TRUE(missing.second.startsWith("pagora: " + TempFile("missing.tif") + ": ")) << missing.second.toStdString();
    EXPECT_FALSE(QFile::exists(TempFile("missing.pdf")));
}

}
