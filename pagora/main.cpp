// pagora: the fax page viewer.
//   pagora                        an empty window
//   pagora FILE                   FILE's pages in the window, or the window already showing FILE raised
//   pagora /P FILE                the print dialog, then the pages chosen of FILE printed
//   pagora --print FILE           every page of FILE printed on the default printer, no window
//   pagora --export-pdf FILE PDF  every page of FILE written into the PDF file, no window
#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileWindowLink.h"
#include "MainWindow.h"
#include "PrintOnly.h"

namespace {

void PrintUsage()
{
    std::puts("Usage: pagora [FILE]\n"
              "       pagora /P FILE\n"
              "       pagora --print FILE\n"
              "       pagora --export-pdf FILE PDF\n"
              "Shows, turns, prints and exports the pages of fax pictures (TIFF, PCX, DCX).\n"
              "\n"
              "  FILE                   open FILE; a window that shows FILE already comes to the front\n"
              "                         instead\n"
              "  /P FILE                show the print dialog for FILE, print the pages chosen, and end\n"
              "  --print FILE           print every page of FILE on the default printer, without a\n"
              "                         dialog or a window, and end\n"
              "  --export-pdf FILE PDF  write every page of FILE into the PDF file PDF, each on a sheet\n"
              "                         of the page's size, without a window, and end\n"
              "  --help                 show this help and exit\n"
              "  --version              show the version and exit\n"
              "\n"
              "The window's size, place and zoom are kept in $XDG_CONFIG_HOME/Halvane/Pelorin.conf.\n"
              "--print and --export-pdf need no display.\n"
              "\n"
              "Exit status:\n"
              "  0    success, also when the window could not open FILE (it says why)\n"
              "  1    no display, or /P, --print or --export-pdf could not open, print or write\n"
              "  2    an unknown option");
}

// Qt ends the process when its platform cannot start; the window needs a display, unless a
// platform is chosen explicitly (offscreen).
bool HasDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

}

int main(int argc, char* argv[])
{
    const bool printing = argc == 3 && std::strcmp(argv[1], "--print") == 0;
    const bool exporting = argc == 4 && std::strcmp(argv[1], "--export-pdf") == 0;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--help") == 0 || std::strcmp(argv[index], "-h") == 0) {
            PrintUsage();
            return 0;
        }
        if (std::strcmp(argv[index], "--version") == 0) {
            std::printf("pagora %s\n", PELORIN_VERSION);
            return 0;
        }
        if (argv[index][0] == '-' && argv[index][1] != '\0' && !printing && !exporting) {
            std::fprintf(stderr, "pagora: unknown option '%s'\nTry 'pagora --help' for more information.\n", argv[index]);
            return 2;
        }
    }
    if (printing || exporting) {
        // No window opens, so no display is needed: a timer's background check prints and
        // exports too.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        QApplication::setApplicationName("Pagora");
        QApplication::setOrganizationName("Halvane");
        const QStringList arguments = QApplication::arguments();
        return printing ? PrintFileQuietly(arguments[2]) : ExportPdfQuietly(arguments[2], arguments[3]);
    }
    if (!HasDisplay()) {
        std::fputs("pagora: the window needs a display, and none is set (DISPLAY, WAYLAND_DISPLAY).\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pagora");
    QApplication::setOrganizationName("Halvane");
    QApplication::setDesktopFileName("halvane-pagora");
    QApplication::setWindowIcon(QIcon(":/pagora/halvane-pagora.png"));
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments[0].compare("/P", Qt::CaseInsensitive) == 0)
        return PrintFileOnly(arguments[1]);
    if (!arguments.isEmpty() && FileWindowLink::RaiseWindowOf(arguments.last()))
        return 0;

    MainWindow window;
    window.show();
    if (!arguments.isEmpty()) {
        const QString failure = window.OpenFile(arguments.last());
        if (!failure.isEmpty())
            QMessageBox::warning(&window, "Pagora", failure);
    }
    return application.exec();
}
