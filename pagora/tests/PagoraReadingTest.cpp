// Reading a document as in a desktop document viewer: pages one below the other, scrolling a
// screenful across page borders, the page number box, the window kept as it was left and one
// window per file, titled with the fax's sender and time.
#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "FileWindowLink.h"
#include "ThumbnailPane.h"
#include "Fixtures.h"
#include "PageView.h"
#include "ViewerWindow.h"
#include "WindowSettings.h"

namespace {

class PagoraReading : public ViewerWindow {
protected:
    QString ThreePageFax(const QString& name)
    {
        return WriteFaxTiff(name, {{MakePage(1728, 1100, 1), false}, {MakePage(1728, 2200, 2), true}, {MakePage(1728, 1100, 3), false}});
    }
};

TEST_F(PagoraReading, PagesLieOneBelowTheOtherAndEveryVisiblePartIsPainted)
{
    Open(ThreePageFax("continuous.tif"));
    PageView* view = window->View();
    const QRect first = view->PageRect(0), second = view->PageRect(1);
    EXPECT_EQ(second.top(), first.bottom() + 1 + PageView::PAGE_GAP);
    // Where two pages meet in the view, both are painted.
    view->verticalScrollBar()->setValue(first.bottom() - view->viewport()->height() / 2);
    QApplication::processEvents();
    EXPECT_EQ(view->PaintResult(), 0);
    const Bilevel painted = BlackOf(view->viewport()->grab().toImage());
    const QRect lower = view->PageRect(1) & view->viewport()->rect();
    ASSERT_FALSE(lower.isEmpty());
    int black = 0;
    for (int y = lower.top(); y <= lower.bottom(); ++y)
        for (int x = lower.left(); x <= lower.right(); ++x)
            black += painted.At(x, y);
    EXPECT_GT(black, lower.width() * lower.height() / 20);
}

TEST_F(PagoraReading, SpaceAndPageDownScrollAScreenfulAcrossPageBorders)
{
    Open(ThreePageFax("space.tif"));
    PageView* view = window->View();
    ASSERT_EQ(view->Mode(), ZoomMode::FitWidth);
    const QRect first = view->PageRect(0);
    ASSERT_GT(first.height(), view->viewport()->height()); // at fit width a page is taller than the view
    // From the lower half of page 1, one screen on lands in page 2, nothing of page 1 skipped.
    view->verticalScrollBar()->setValue(first.height() * 6 / 10);
    const int lastRowSeen = view->verticalScrollBar()->value() + view->viewport()->height();
    QTest::keyClick(window.get(), Qt::Key_Space);
    EXPECT_EQ(window->Document().Page(), 1);
    EXPECT_EQ(window->StatusTexts()[0], "Page 2 of 3");
    EXPECT_LE(view->verticalScrollBar()->value(), lastRowSeen);
    QTest::keyClick(window.get(), Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_EQ(window->Document().Page(), 0);
    QTest::keyClick(window.get(), Qt::Key_PageDown);
    EXPECT_EQ(window->Document().Page(), 1);
    QTest::keyClick(window.get(), Qt::Key_PageUp);
    EXPECT_EQ(window->Document().Page(), 0);

    QTest::keyClick(window.get(), Qt::Key_End);
    EXPECT_EQ(window->StatusTexts()[0], "Page 3 of 3");
    QTest::keyClick(window.get(), Qt::Key_Home);
    EXPECT_EQ(window->StatusTexts()[0], "Page 1 of 3");
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
}

TEST_F(PagoraReading, DraggingWithTheLeftButtonPansThePage)
{
    Open(ThreePageFax("drag.tif"));
    PageView* view = window->View();
    view->SetZoom(1.0);
    view->horizontalScrollBar()->setValue(300);
    view->verticalScrollBar()->setValue(500);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 400));
    QMouseEvent move(QEvent::MouseMove, QPointF(300, 250), view->viewport()->mapToGlobal(QPointF(300, 250)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    EXPECT_EQ(view->horizontalScrollBar()->value(), 400);
    EXPECT_EQ(view->verticalScrollBar()->value(), 650);
}

TEST_F(PagoraReading, ThePageBoxGoesToThePageTyped)
{
    std::vector<Bilevel> pages;
    for (int page = 0; page < 20; ++page)
        pages.push_back(MakePage(320, 240, uint32_t(page)));
    Open(WriteDcx("twenty.dcx", pages));
    auto* box = window->findChild<QSpinBox*>();
    ASSERT_NE(box, nullptr);
    QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(box->hasFocus());
    QTest::keyClicks(box, "15");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(window->Document().Page(), 14);
    EXPECT_EQ(window->StatusTexts()[0], "Page 15 of 20");
    EXPECT_EQ(window->View()->PageRect(14).top(), 0);
    // Scrolling on moves the box along.
    QTest::keyClick(window.get(), Qt::Key_End);
    EXPECT_EQ(box->value(), 20);
}

// F9 shows the pages reduced by the library, with their true proportions and turns, each with
// its label below it and no two overlapping, from the start and after turns; choosing one
// shows that page.
TEST_F(PagoraReading, TheThumbnailPaneShowsEveryPageAndGoesToTheOneChosen)
{
    Open(ThreePageFax("thumbnails.tif"));
    ThumbnailPane* pane = window->Thumbnails();
    EXPECT_FALSE(pane->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F9);
    ASSERT_TRUE(pane->isVisible());
    ASSERT_EQ(pane->count(), 3);
    auto drawn = [pane](int row) { return pane->item(row)->icon().availableSizes().value(0); };
    auto expectLaidOut = [&](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        for (int row = 0; row < pane->count(); ++row) {
            const QRect item = pane->visualItemRect(pane->item(row));
            const int label = pane->fontMetrics().height();
            EXPECT_GE(item.height(), drawn(row).height() + label) << "page " << row + 1;
            EXPECT_GE(item.width(), std::max(drawn(row).width(), pane->fontMetrics().horizontalAdvance(pane->item(row)->text())));
            for (int other = row + 1; other < pane->count(); ++other)
                EXPECT_FALSE(item.intersects(pane->visualItemRect(pane->item(other)))) << "pages " << row + 1 << " and " << other + 1;
        }
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(2).isEmpty(); }, 10000));
    expectLaidOut("drawn");
    // 1728 x 1101 at 200 x 100 dpi is 1728 x 2202 in square pixels: an eighth of it.
    EXPECT_NEAR(drawn(0).width(), ThumbnailPane::THUMBNAIL_WIDTH, 1);
    EXPECT_NEAR(drawn(0).height(), 2202 / 8, 2);
    EXPECT_NEAR(drawn(1).height(), 2201 / 8, 2);

    pane->itemClicked(pane->item(2));
    EXPECT_EQ(window->Document().Page(), 2);
    ASSERT_EQ(window->TurnPage(Turn::Right), QString());
    EXPECT_NEAR(drawn(2).width(), ThumbnailPane::THUMBNAIL_WIDTH, 1);
    EXPECT_LT(drawn(2).height(), drawn(2).width());
    // The first page turned across and saved so, then turned back: its item grows beyond the
    // room it was laid out with.
    QTest::keyClick(window.get(), Qt::Key_Home);
    EXPECT_EQ(pane->currentRow(), 0);
    ASSERT_EQ(window->TurnPage(Turn::Right), QString());
    expectLaidOut("turned across");
    ASSERT_EQ(window->SaveTurnedPages(), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn(2).isEmpty(); }, 10000));
    expectLaidOut("saved across");
    ASSERT_EQ(window->TurnPage(Turn::Left), QString());
    expectLaidOut("turned back");
}

// A TIFF page without resolution tags (netpbm writes none unless asked) has no resolution to show.
TEST_F(PagoraReading, APageWithoutResolutionSaysSo)
{
    if (!Have("pnmtotiff") || !Have("pbmmake"))
        GTEST_SKIP() << "netpbm is missing";
    const QString pbm = TempFile("plain.pbm"), tiff = TempFile("plain.tif");
    ASSERT_EQ(::Run("pbmmake", {"-black", "300", "200"}, pbm), 0);
    ASSERT_EQ(::Run("pnmtotiff", {"-quiet", pbm}, tiff), 0);
    Open(tiff);
    EXPECT_EQ(window->StatusTexts()[3], "resolution unknown");
    EXPECT_EQ(window->StatusTexts()[2], "300 x 200 pixels");
}

// Without an icon theme the toolbar's icons are drawn in the palette's text colour, so that on
// a dark palette they are light.
TEST(PagoraIcons, ToolbarIconsAreLightOnADarkPalette)
{
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    QApplication::setPalette(dark);
    MainWindow window;
    QApplication::setPalette(before);
    int icons = 0;
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        for (QAction* action : bar->actions()) {
            if (action->icon().isNull())
                continue;
            SCOPED_TRACE(action->text().toStdString());
            ++icons;
            const QImage drawn = action->icon().pixmap(22, QIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
            int light = 0, darkInk = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb pixel = drawn.pixel(x, y);
                    if (qAlpha(pixel) < 160)
                        continue;
                    (qGray(pixel) > 150 ? light : darkInk) += 1;
                }
            EXPECT_GT(light, 6);
            EXPECT_EQ(darkInk, 0);
        }
    EXPECT_GE(icons, 12);
}

// The window and its frame (title bar and borders) lie whole on the screen.
TEST(PagoraWindowPlace, AWindowIsMovedAndShrunkOntoTheScreen)
{
    const QRect screen(0, 0, 1366, 768);
    const QMargins none, frame(4, 30, 4, 4);
    const struct
    {
        QRect wanted; // the frame's top left corner and the window's size
        QMargins frame;
        QRect placed;
    } cases[] = {
        {{100, 50, 900, 600}, none, {100, 50, 900, 600}},    // fits: kept
        {{0, 0, 900, 1000}, none, {0, 0, 900, 768}},         // too tall: shortened
        {{1000, 500, 900, 600}, none, {466, 168, 900, 600}}, // off the bottom right: moved in
        {{-300, -40, 2000, 900}, none, {0, 0, 1366, 768}},   // larger than the screen
        {{100, 50, 900, 600}, frame, {100, 50, 900, 600}},
        {{0, 0, 900, 1000}, frame, {0, 0, 900, 734}},         // the first window on a small screen
        {{1000, 500, 900, 600}, frame, {458, 134, 900, 600}},
        {{-300, -40, 2000, 900}, frame, {0, 0, 1358, 734}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(FitOnScreen(each.wanted, each.frame, screen), each.placed);
}

TEST(PagoraWindowPlace, SizePlaceAndZoomModeAreKeptAcrossRuns)
{
    {
        MainWindow first;
        first.resize(640, 480);
        first.move(20, 30);
        first.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        first.View()->SetZoomMode(ZoomMode::FitPage);
        EXPECT_TRUE(first.close());
    }
    const WindowSettings kept = ReadWindowSettings();
    EXPECT_EQ(kept.geometry.size(), QSize(640, 480));
    EXPECT_EQ(kept.zoomMode, ZoomMode::FitPage);
    MainWindow second;
    EXPECT_EQ(second.size(), QSize(640, 480));
    EXPECT_EQ(second.pos(), kept.geometry.topLeft());
    EXPECT_EQ(second.View()->Mode(), ZoomMode::FitPage);

    // Before its frame is known, a window too tall for the screen leaves room for one.
    WriteWindowSettings({QRect(0, 0, 640, 5000), ZoomMode::FitWidth, 1.0});
    MainWindow tall;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(tall.height(), screen.height() - FRAME_RESERVE.top() - FRAME_RESERVE.bottom());
}

// One window per file: a second viewer started on the file on show raises the first window
// and ends; a file dropped on (or opened in) a window raises the window that shows it already,
// another viewer's or this one, instead of opening it a second time.
TEST_F(PagoraReading, ViewingAFileAlreadyOnShowRaisesItsWindow)
{
    const QString path = ThreePageFax("once.tif");
    Open(path);
    auto* link = window->findChild<FileWindowLink*>();
    ASSERT_NE(link, nullptr);
    QSignalSpy raised(link, &FileWindowLink::RaiseWanted);
    QProcess second;
    second.start(PAGORA_PROGRAM, {path});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(raised.count(), 1);

    const QString other = ThreePageFax("elsewhere.tif");
    QProcess showing;
    showing.start(PAGORA_PROGRAM, {other});
    ASSERT_TRUE(showing.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return FileWindowLink::RaiseWindowOf(other); }, 20000));
    ASSERT_EQ(window->TurnPage(Turn::Right), QString());
    for (const QString& dropped : {other, path}) {
        SCOPED_TRACE(dropped.toStdString());
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dropped)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        bool asked = false; // whether to save the turned pages, which stay on show
        QTimer::singleShot(0, [&asked] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = true;
                box->button(QMessageBox::Discard)->click();
            }
        });
        QApplication::sendEvent(window.get(), &drop);
        EXPECT_FALSE(asked);
        EXPECT_EQ(window->Document().Path().toStdString(), path.toStdString());
        EXPECT_TRUE(window->Document().HasTurnedPages());
    }
    EXPECT_EQ(showing.state(), QProcess::Running);
    showing.kill();
    showing.waitForFinished();
}

// The title names the sender and time from the fax log beside the file.
TEST_F(PagoraReading, TheTitleGivesTheSenderAndTimeFromTheFaxLog)
{
    const QString path = ThreePageFax("13093124.tif");
    QByteArray record(324, '\0');
    const int32_t stamp[] = {2026, 12, 13, 9, 31, 24};
    for (int field = 0; field < 6; ++field)
        for (int byte = 0; byte < 4; ++byte)
            record[field * 4 + byte] = char(stamp[field] >> (8 * byte));
    record.replace(40, 12, "+49 30 12345");
    const QByteArray stored = QFile::encodeName(path);
    record.replace(61, stored.size(), stored);
    QFile log(TempFile("kelfax.dat"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(QByteArray(324, 'x').replace(61, 10, "/elsewhere")); // another fax's record
    log.write(record);
    log.close();
    Open(path);
    const QString when = QLocale().toString(QDateTime(QDate(2026, 12, 13), QTime(9, 31, 24)), QLocale::ShortFormat);
    EXPECT_EQ(window->windowTitle(), QString("Fax from +49 30 12345, %1 - Pagora").arg(when));
    QFile::remove(TempFile("kelfax.dat"));
    Open(path);
    EXPECT_EQ(window->windowTitle(), "13093124.tif - Pagora");
}

// Help and version print and end; an unknown option, or a window without a display, is refused
// with a message rather than taken as a file name or left to end the process in Qt.
TEST(PagoraCommandLine, OptionsAndMissingDisplayAreAnsweredAndEnd)
{
    const struct
    {
        QStringList arguments;
        bool display;
        int exitCode;
        QString output; // the start of the standard output, or of the error output for a failure
    } cases[] = {
        {{"--help"}, true, 0, "Usage: pagora"},
        {{"--version"}, true, 0, "pagora "},
        {{"-x"}, true, 2, "pagora: unknown option '-x'\nTry 'pagora --help' for more information."},
        {{"--bogus", "fax.tif"}, false, 2, "pagora: unknown option '--bogus'"},
        {{"fax.tif"}, false, 1, "pagora: the window needs a display"},
        {{}, false, 1, "pagora: the window needs a display"},
        {{"/P", "fax.tif"}, false, 1, "pagora: the window needs a display"},
        {{"--print", "no such.tif"}, false, 1, "pagora: no such.tif: "},
        {{"--print"}, false, 2, "pagora: unknown option '--print'"},
        {{"--export-pdf", "no such.tif", "-.pdf"}, false, 1, "pagora: no such.tif: "},
    };
    for (const auto& run : cases) {
        SCOPED_TRACE(run.arguments.join(' ').toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!run.display)
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(name);
        program.setProcessEnvironment(environment);
        program.start(PAGORA_PROGRAM, run.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), run.exitCode);
        const QString printed = QString::fromUtf8(run.exitCode == 0 ? program.readAllStandardOutput() : program.readAllStandardError());
        EXPECT_TRUE(printed.startsWith(run.output)) << printed.toStdString();
    }
}

}
