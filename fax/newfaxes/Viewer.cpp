/*
 * Locates the pagora viewer and starts it on a fax without waiting for it.
 */
#include "Viewer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

QString FindViewer()
{
    // A regular executable file next to this program wins over any pagora on PATH, and
    // findExecutable returns "" when none is found.
    const QFileInfo beside(QCoreApplication::applicationDirPath() + "/pagora");
    if (beside.isFile() && beside.isExecutable())
        return beside.filePath();
    return QStandardPaths::findExecutable("pagora");
}

bool StartViewer(const QString& faxPath, ViewerMode mode, QString* failure)
{
    const QString viewer = FindViewer();
    if (viewer.isEmpty()) {
        if (failure != nullptr)
            *failure = QStringLiteral("it is neither beside this program nor on PATH");
        return false;
    }
    QProcess process;
    process.setProgram(viewer);
    process.setArguments(mode == ViewerMode::Print ? QStringList {"/P", faxPath} : QStringList {faxPath});
    // Started detached, the viewer outlives the local QProcess and this program.
    if (process.startDetached())
        return true;
    if (failure != nullptr)
        *failure = viewer + ": " + process.errorString();
    return false;
}
