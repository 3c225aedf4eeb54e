// pagora: the fax page viewer.
//   pagora            an empty window
//   pagora FILE       FILE's first page in the window
//   pagora /P FILE    the print dialog, then every page of FILE printed
#include <QApplication>
#include <QMessageBox>

#include "MainWindow.h"
#include "PrintOnly.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pagora");
    QApplication::setOrganizationName("Halvane");
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments[0].compare("/P", Qt::CaseInsensitive) == 0)
        return PrintFileOnly(arguments[1]);

    MainWindow window;
    window.show();
    if (!arguments.isEmpty()) {
        const QString failure = window.OpenFile(arguments.last());
        if (!failure.isEmpty())
            QMessageBox::warning(&window, "Pagora", failure);
    }
    return application.exec();
}
