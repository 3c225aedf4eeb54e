// Photographs the viewer's window on a fax for a look at how it appears on a desktop. Run it
// under a display (scripts/screenshots.sh uses Xvfb).
//
//     pagora-screenshots FAX-FILE OUTPUT-FOLDER
#include "MainWindow.h"
#include "Photograph.h"

#include <QApplication>
#include <QStyleFactory>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: pagora-screenshots FAX-FILE OUTPUT-FOLDER\n");
        return 2;
    }
    QApplication::setApplicationName("Pagora");
    QApplication::setOrganizationName("Halvane");
    app.setStyle(QStyleFactory::create("Fusion"));
    MainWindow window;
    window.resize(900, 700);
    const QString failure = window.OpenFile(QString::fromLocal8Bit(argv[1]));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "pagora-screenshots: %s\n", qPrintable(failure));
        return 1;
    }
    return Photograph(window, QString::fromLocal8Bit(argv[2]) + "/pagora.png") ? 0 : 1;
}
