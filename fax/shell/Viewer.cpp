/*
 * Finds the viewer program and starts it detached on a fax file, either to show it or to print it.
 */
#include "Viewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString FindViewer()
{
    // A viewer next to the application wins over one found on PATH.
    const QFileInfo beside(QCoreApplication::applicationDirPath() + "/pagora");
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStandardPaths::findExecutable("pagora");
}

bool StartViewer(const QString& faxPath, ViewerMode mode)
{
    const QString viewer = FindViewer();
    if (viewer.isEmpty())
        return false;
    QStringList arguments;
    // "/P" asks the viewer to print instead of showing.
    if (mode == ViewerMode::Print)
        arguments << "/P";
    arguments << faxPath;
    return QProcess::startDetached(viewer, arguments);
}
