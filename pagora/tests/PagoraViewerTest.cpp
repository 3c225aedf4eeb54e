// The viewer's window on real fax, PCX and DCX files: what it paints is the library's rows
// at the scale on show, through band and scroll boundaries, after paging, zooming and turning.
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "Fixtures.h"
#include "MainWindow.h"
#include "PageSaving.h"
#include "PageView.h"
#include "StatusPanel.h"
#include "ViewerWindow.h"
#include "lumetra.h"

namespace {

// The ratio keeps the source count in its upper 16 bits; for 0x00030002 this gives 3.
uint32_t SourceUnits(uint32_t ratio)
{
    return ratio >> 16;
}

// The lower 16 bits hold the screen count; for 0x00030002 this gives 2, so 3 source units span 2
// screen units.
uint32_t ScreenUnits(uint32_t ratio)
{
    return ratio & 0xFFFF;
}

// The source row whose pixels the library puts on scaled row `row`: when reducing, the
// first row that lands there; when enlarging, the row whose copies cover it.
int SourceRowOf(const ScaleSolution& vertical, int64_t row)
{
    const int64_t s = SourceUnits(vertical.ratio), d = ScreenUnits(vertical.ratio);
    // From SCALE_DUPLICATE upward the enlarging formula applies, ceil((row + 1) * s / d) - 1. For
    // s = 1, d = 2, rows 0 and 1 give source row 0, and rows 2 and 3 give source row 1.
    if (vertical.method >= SCALE_DUPLICATE)
        return int(((row + 1) * s + d - 1) / d - 1);
    // Otherwise the result is ceil(row * s / d). For s = 3, d = 2, row 1 gives ceil(1.5) = 2 and
    // row 2 gives 3.
    return int((row * s + d - 1) / d);
}

// A test fixture on ViewerWindow with helpers that grab the view's viewport and check it, pixel by
// pixel, against a function of page coordinates.
class PagoraViewer : public ViewerWindow {
protected:
    // What the view paints now, and where the page's top left corner lies in it.
    Bilevel Painted(QPoint& pageAt) const
    {
        PageView* view = window->View();
        // Pending layout and paint events run first, so the grab and PageRect reflect the latest
        // zoom, scroll, page or turn.
        QApplication::processEvents();
        // PageRect is in viewport coordinates, so the corner goes negative once the view is
        // scrolled past it; ExpectPainted clips for that.
        pageAt = view->PageRect(window->Document().Page()).topLeft();
        // The map is in viewport coordinates, the same as pageAt.
        return BlackOf(view->viewport()->grab().toImage());
    }

    // Compares every painted pixel on the page with `expected` (page coordinates).
    template <typename Expected>
    void ExpectPainted(Expected expected) const
    {
        QPoint at;
        const Bilevel painted = Painted(at);
        const QSize page = window->View()->Renderer().ScaledSize();
        int compared = 0;
        // Only the overlap of the viewport and the scaled page rectangle is compared; the part of
        // the page outside the viewport is never checked.
        for (int y = std::max(0, at.y()); y < std::min(painted.height, at.y() + page.height()); ++y)
            for (int x = std::max(0, at.x()); x < std::min(painted.width, at.x() + page.width()); ++x) {
                ++compared;
                // The expected function receives page coordinates, so callers never see the scroll
                // offset.
                if (painted.At(x, y) != expected(x - at.x(), y - at.y())) {
                    ADD_FAILURE() << "page pixel " << x - at.x() << "," << y - at.y() << " painted "
                                  << (painted.At(x, y) ? "black" : "white");
                    // The check stops at the first mismatch, so one wrong rendering gives one
                    // failure message rather than thousands.
                    return;
                }
            }
        // This guards against an empty pass, for example when the page has been scrolled almost
        // out of view.
        EXPECT_GT(compared, 100000);
    }

    // At 100 % a column is a screen column and rows follow the resolutions.
    void ExpectActualSize(const Bilevel& rows) const
    {
        const ScaleSolution vertical = window->View()->Renderer().Vertical();
        // A horizontal copy keeps one source column per screen column, so x passes through
        // unchanged and only rows go through SourceRowOf.
        ASSERT_EQ(window->View()->Renderer().Horizontal().method, SCALE_COPY);
        const PictureMetric& metric = window->Document().Metric();
        ASSERT_EQ(rows.width, metric.width);
        ASSERT_EQ(rows.height, metric.height);
        ExpectPainted([&](int x, int y) { return rows.At(x, SourceRowOf(vertical, y)); });
    }

    // Scrolls to (x, y) of the page on show.
    void ScrollTo(int x, int y)
    {
        PageView* view = window->View();
        const QRect page = view->PageRect(window->Document().Page());
        view->horizontalScrollBar()->setValue(x);
        // PageRect is in viewport coordinates, so adding the current value gives the page top in
        // content coordinates, and y then offsets into the page. With value 50 and page top -50, y
        // = 517 sets 517. The horizontal value takes x as it is.
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + page.top() + y);
    }

};

TEST_F(PagoraViewer, FaxPagesAtActualSizePaintTheLibraryRowsWithTrueProportions)
{
    Open(WriteFaxTiff("fax.tif"));
    EXPECT_EQ(window->windowTitle(), "fax.tif - Pagora");
    EXPECT_EQ(window->StatusTexts()[0], "Page 1 of 2");
    window->View()->SetZoom(1.0);
    EXPECT_EQ(window->StatusTexts()[1], "100 %");

    // Status slot 3 shows the horizontal and vertical resolutions.
    EXPECT_EQ(window->StatusTexts()[3], "200 x 100 dpi");
    // The panels are the library's own, painted into the status bar: dark text on the panel.
    auto* panel = window->findChild<StatusPanel*>();
    ASSERT_NE(panel, nullptr);
    QApplication::processEvents();
    const Bilevel panelPixels = BlackOf(panel->grab().toImage());
    // More than 20 dark pixels show that text was drawn in the panel, not just an empty
    // background.
    EXPECT_GT(std::count(panelPixels.black.begin(), panelPixels.black.end(), 1), 20);

    const PictureMetric standard = window->Document().Metric();
    // In a standard-resolution fax the horizontal dpi is twice the vertical, so at 100 % each row
    // is doubled, as the next line checks.
    ASSERT_EQ(standard.yDpi * 2, standard.xDpi);
    EXPECT_EQ(window->View()->Renderer().ScaledSize(), QSize(standard.width, standard.height * 2));
    const Bilevel rows = LibraryRows(window->Document().Image());
    ExpectActualSize(rows);
    ScrollTo(301, 517); // across band boundaries and into the middle of a doubled row
    ExpectActualSize(rows);

    // Ctrl+PageDown moves to the next page, as the status then shows.
    QTest::keyClick(window.get(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window->StatusTexts()[0], "Page 2 of 2");
    const PictureMetric fine = window->Document().Metric();
    // A fine page has square pixels, so its rows map one to one.
    EXPECT_EQ(fine.yDpi, fine.xDpi);
    window->View()->SetZoom(1.0);
    ScrollTo(200, 700);
    ExpectActualSize(LibraryRows(window->Document().Image()));
    // Home and End jump to the first and last page.
    QTest::keyClick(window.get(), Qt::Key_Home);
    EXPECT_EQ(window->StatusTexts()[0], "Page 1 of 2");
    QTest::keyClick(window.get(), Qt::Key_End);
    EXPECT_EQ(window->StatusTexts()[0], "Page 2 of 2");
}

// Fit width is the default; reduced, the painted page is the library's own rendering of the
// whole page in one call, with thin black strokes kept, and the page keeps its proportions.
TEST_F(PagoraViewer, FitWidthPaintsTheWholePageRenderingAndKeepsTheProportions)
{
    Open(WriteFaxTiff("fit.tif"));
    // Wide, the page is reduced by dropping columns; narrow, by merging them.
    const struct
    {
        int page;
        int windowWidth;
    } cases[] = {{0, 1000}, {1, 1000}, {1, 600}};
    for (const auto& shown : cases) {
        SCOPED_TRACE(shown.windowWidth);
        ASSERT_EQ(window->ShowPage(shown.page), QString());
        // The resize only takes effect in the view after the events run, which is when fit width
        // recomputes the scale.
        window->resize(shown.windowWidth, 800);
        QApplication::processEvents();
        PageView* view = window->View();
        ASSERT_EQ(view->Mode(), ZoomMode::FitWidth);
        const PictureMetric metric = window->Document().Metric();
        const QSize scaled = view->Renderer().ScaledSize();
        EXPECT_LE(scaled.width(), view->viewport()->width());
        // The scaled page fits the viewport and fills more than 90 % of its width.
        EXPECT_GT(scaled.width(), view->viewport()->width() * 9 / 10);
        // This is the physical height over the physical width, in inches. For example, 1728 px at
        // 200 dpi and 1100 px at 100 dpi give 11 / 8.64 ≈ 1.27.
        const double trueShape = (double(metric.height) / metric.yDpi) / (double(metric.width) / metric.xDpi);
        // The allowed error is 2 pixels plus 0.5 % of the height, for rounding in the vertical
        // solution.
        EXPECT_NEAR(scaled.height(), scaled.width() * trueShape, 2 + scaled.height() * 0.005);

        ScaleSolution horizontal = view->Renderer().Horizontal();
        ScaleSolution vertical = view->Renderer().Vertical();
        EXPECT_EQ(horizontal.method, shown.windowWidth < 800 ? SCALE_MERGE : SCALE_DROP);
        std::array<uint8_t, 256> table = {};
        if (horizontal.method == SCALE_MERGE)
            ConstructReductionTable(table.data(), horizontal.step, 0x55);
        // The buffer is 64 columns wider than the scaled page; only the page's own columns are
        // compared.
        QImage whole(scaled.width() + 64, scaled.height(), QImage::Format_Mono);
        // Every bit starts clear, so bits the library leaves alone read as 0 in rendered.
        whole.fill(0);
        LumetraBitmap bitmap = {};
        bitmap.bmHeight = whole.height();
        // The library is given the QImage's own stride, so its rows line up with constScanLine.
        bitmap.bmWidthBytes = int32_t(whole.bytesPerLine());
        bitmap.bmPlanes = 1;
        const LumetraRect clip = {0, 0, 0, scaled.height()};
        const LumetraRect source = {0, 0, metric.width, metric.height};
        // A positive return counts as success.
        ASSERT_GT(LIBConstructBitmap(window->Document().Image(), &horizontal, &vertical, whole.bits(), &bitmap, &clip, &source,
                                     table.data()),
                  0);
        // The bits run most significant first: x = 10 reads byte 1, bit 7 - 2 = 5.
        auto rendered = [&](int x, int y) { return (whole.constScanLine(y)[x / 8] >> (7 - x % 8)) & 1; };
        ScrollTo(0, 333);
        // A set bit must show as black in the view, and a clear bit as white.
        ExpectPainted([&](int x, int y) { return rendered(x, y) == 1; });
    }
}

TEST_F(PagoraViewer, PcxAndDcxPagesPaintNetpbmsPixels)
{
    const Bilevel single = MakePage(1203, 907, 1);
    Open(WritePcx("single.pcx", single));
    EXPECT_EQ(window->StatusTexts()[0], "Page 1 of 1");
    window->View()->SetZoom(1.0);
    ScrollTo(150, 100);
    ExpectPainted([&](int x, int y) { return single.At(x, y); });

    // The DCX arrives by drag and drop.
    const std::vector<Bilevel> pages = {MakePage(640, 480, 2), MakePage(1728, 1100, 3)};
    const QString dcx = WriteDcx("pages.dcx", pages);
    // An empty path means WriteDcx could not make the file.
    ASSERT_FALSE(dcx.isEmpty());
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(dcx)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // The drop below only counts if the drag enter was accepted.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    EXPECT_EQ(window->windowTitle(), "pages.dcx - Pagora");
    EXPECT_EQ(window->StatusTexts()[0], "Page 1 of 2");
    window->View()->SetZoom(1.0);
    ExpectPainted([&](int x, int y) { return pages[0].At(x, y); });
    // PageDown without Ctrl also moves to the next page.
    QTest::keyClick(window.get(), Qt::Key_PageDown);
    EXPECT_EQ(window->StatusTexts()[0], "Page 2 of 2");
    ScrollTo(500, 250);
    ExpectPainted([&](int x, int y) { return pages[1].At(x, y); });
}

TEST_F(PagoraViewer, ZoomStepsFitPageWheelAndKeys)
{
    Open(WriteFaxTiff("zoom.tif"));
    PageView* view = window->View();
    view->SetZoomMode(ZoomMode::FitPage);
    const QSize fitted = view->Renderer().ScaledSize();
    EXPECT_LE(fitted.width(), view->viewport()->width());
    EXPECT_LE(fitted.height(), view->viewport()->height());
    // More than 90 % of the height is filled, so fit page is limited by height here.
    EXPECT_GT(fitted.height(), view->viewport()->height() * 9 / 10);

    // The steps are those of the ladder, from wherever the zoom stands.
    view->SetZoom(0.5);
    EXPECT_NEAR(view->Zoom(), 0.5, 0.01);
    // ZoomIn from 0.5 goes to the next step, 0.75, and the keys then walk the same two steps.
    view->ZoomIn();
    EXPECT_NEAR(view->Zoom(), 0.75, 0.01);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_NEAR(view->Zoom(), 0.5, 0.01);
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_NEAR(view->Zoom(), 0.75, 0.01);
    // 0.6 lies between steps, so ZoomOut goes to the next lower step, 0.5, not 0.35.
    view->SetZoom(0.6);
    view->ZoomOut();
    EXPECT_NEAR(view->Zoom(), 0.5, 0.01);
    // Ten steps are more than the ladder holds below 0.5, so the zoom stops at SMALLEST_ZOOM.
    for (int step = 0; step < 10; ++step)
        view->ZoomOut();
    EXPECT_NEAR(view->Zoom(), PageView::SMALLEST_ZOOM, 0.01);

    const double before = view->Zoom();
    const QPointF centre(view->viewport()->rect().center());
    // Ctrl with one upward wheel notch (angle delta 120) zooms in instead of scrolling.
    QWheelEvent wheel(centre, view->viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->Zoom(), before);
    // The zoom panel shows the zoom rounded to a whole percent.
    EXPECT_EQ(window->StatusTexts()[1], QString("%1 %").arg(std::lround(view->Zoom() * 100)));

    // Zooms above the largest are clamped to LARGEST_ZOOM.
    view->SetZoom(100.0);
    EXPECT_NEAR(view->Zoom(), PageView::LARGEST_ZOOM, 0.01);
    const Bilevel rows = LibraryRows(window->Document().Image());
    // At the largest zoom each source column is expected to cover four screen columns, hence x /
    // 4; rows still follow the vertical solution.
    ExpectPainted([&](int x, int y) { return rows.At(x / 4, SourceRowOf(view->Renderer().Vertical(), y)); });
}

TEST_F(PagoraViewer, TurnedPagesPaintTheTurnedPixels)
{
    const Bilevel page = MakePage(803, 611, 4);
    const QString path = WritePcx("turn.pcx", page);
    // Turning right or left swaps the sizes: the turned page is h wide and w high.
    const int w = page.width, h = page.height;
    const struct
    {
        Turn turn;
        std::function<bool(int, int)> expected;
    } cases[] = {
        {Turn::Right, [&](int x, int y) { return page.At(y, h - 1 - x); }},
        {Turn::Left, [&](int x, int y) { return page.At(w - 1 - y, x); }},
        {Turn::HalfTurn, [&](int x, int y) { return page.At(w - 1 - x, h - 1 - y); }},
        {Turn::MirrorHorizontally, [&](int x, int y) { return page.At(w - 1 - x, y); }},
        {Turn::MirrorVertically, [&](int x, int y) { return page.At(x, h - 1 - y); }},
    };
    for (const auto& turned : cases) {
        SCOPED_TRACE(int(turned.turn));
        // The file is reopened for each case, so every turn starts from the stored page rather
        // than from the last case's turn.
        Open(path);
        window->View()->SetZoom(1.0);
        ASSERT_EQ(window->TurnPage(turned.turn), QString());
        EXPECT_TRUE(window->Document().IsTurned());
        ExpectPainted(turned.expected);
    }
}

TEST_F(PagoraViewer, FailuresNameTheFileAndSayWhyAndKeepThePageOnShow)
{
    Open(WriteFaxTiff("kept.tif"));
    // A failure message is the file's name, a colon, and the reason.
    EXPECT_EQ(window->OpenFile(TempFile("absent.tif")), "absent.tif: The file cannot be opened.");
    QFile text(TempFile("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all, just some words\n");
    text.close();
    EXPECT_EQ(window->OpenFile(text.fileName()), "notes.txt: The file is not a TIFF, PCX or DCX picture.");
    QFile broken(TempFile("broken.tif"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray("II*\0\x08\0\0\0\xff\xff", 10));
    broken.close();
    // Any nonempty message passes for the broken file; only the failure itself is checked.
    EXPECT_NE(window->OpenFile(broken.fileName()), QString());
    // Each failed open leaves the earlier file on show, with its title.
    EXPECT_EQ(window->windowTitle(), "kept.tif - Pagora");
    EXPECT_TRUE(window->Document().IsOpen());
    EXPECT_EQ(window->View()->PaintResult(), 0);
}

// The page count that pdfinfo reports for pdf; -1 when the tool fails or prints no Pages line.
int PdfPages(const QString& pdf)
{
    const QString info = TempFile("pdfinfo.txt");
    if (Run("pdfinfo", {pdf}, info) != 0)
        return -1;
    QFile file(info);
    file.open(QIODevice::ReadOnly);
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

TEST_F(PagoraViewer, PrintingIntoAPdfFileTakesEveryPageOrThePageOnShowAsTurned)
{
    if (!Have("pdfinfo"))
        GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
    Open(WriteFaxTiff("print.tif"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(TempFile("all.pdf"));
    // By default every page of the document is printed, so two pages are expected.
    ASSERT_EQ(window->Print(printer), QString());
    EXPECT_EQ(PdfPages(TempFile("all.pdf")), 2);

    ASSERT_EQ(window->TurnPage(Turn::Right), QString());
    printer.setOutputFileName(TempFile("turned.pdf"));
    // Printing only the current page gives one page, printed as turned.
    printer.setPrintRange(QPrinter::CurrentPage);
    ASSERT_EQ(window->Print(printer), QString());
    EXPECT_EQ(PdfPages(TempFile("turned.pdf")), 1);
    // The range is reset so that the cancelled job below would otherwise print every page.
    printer.setPrintRange(QPrinter::AllPages);

    // Cancel in the progress dialog, seen by the abort procedure, stops the job: no file.
    printer.setOutputFileName(TempFile("cancelled.pdf"));
    // The zero-delay timer fires once Print runs the event loop with its progress dialog shown,
    // and cancels each dialog it finds.
    QTimer::singleShot(0, window.get(), [this] {
        for (QProgressDialog* progress : window->findChildren<QProgressDialog*>())
            progress->cancel();
    });
    // A cancelled job still returns an empty message; the only sign of the cancel is the missing
    // file.
    EXPECT_EQ(window->Print(printer), QString());
    EXPECT_FALSE(QFile::exists(TempFile("cancelled.pdf")));
}


// Every format keeps the pages' pixels, each as turned: here the first as stored.
TEST_F(PagoraViewer, SavedFilesReopenWithThePagesPixels)
{
    Open(WriteFaxTiff("save.tif"));
    // These are page 1's rows as stored, before any turn.
    const Bilevel first = LibraryRows(window->Document().Image());
    ASSERT_EQ(window->ShowPage(1), QString());
    ASSERT_EQ(window->TurnPage(Turn::Right), QString());
    const Bilevel turned = LibraryRows(window->Document().Image());
    for (size_t index = 0; index < SaveFormats().size(); ++index) {
        const SaveFormat& format = SaveFormats()[index];
        SCOPED_TRACE(format.filter.toStdString());
        // The index in the name stops formats that share a suffix from overwriting each other.
        const QString path = TempFile(QString("saved-%1.%2").arg(index).arg(format.suffix));
        ASSERT_EQ(window->SaveAs(path, int(index), true), QString());
        PageDocument saved;
        ASSERT_EQ(saved.Open(path), 0);
        // Formats that hold many pages keep both pages; the others hold only the page on show.
        ASSERT_EQ(saved.PageCount(), format.manyPages ? 2 : 1);
        if (format.manyPages) {
            EXPECT_TRUE(LibraryRows(saved.Image()).black == first.black);
            // Page 2 of a many-page file is the turned page, checked below like a single page.
            ASSERT_EQ(saved.GoToPage(1), 0);
        }
        const Bilevel rows = LibraryRows(saved.Image());
        EXPECT_EQ(rows.width, turned.width);
        EXPECT_TRUE(rows.black == turned.black);
    }
    const QString unwritable = TempFile("no-such-folder/page.tif");
    // The message still starts with the file's name even when its folder is missing.
    EXPECT_TRUE(window->SaveAs(unwritable, 0, false).startsWith("page.tif: "));
    // No .part file is left next to the path that could not be written.
    EXPECT_FALSE(QFile::exists(unwritable + ".part"));
}

}
