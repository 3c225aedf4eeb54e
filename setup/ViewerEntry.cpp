#include "ViewerEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The entry the viewer's own build installs; only its command line changes here.
constexpr char kEntryTemplate[] = ":/setup/halvane-pagora.desktop";

// The program path as a quoted Exec argument ('"', '`', '$' and '\' escaped), with "%%"
// for a percent sign.
QString ExecProgram(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += "\\\\";
        quoted += c == '%' ? QString("%%") : QString(c);
    }
    return '"' + quoted + '"';
}

}

QString ViewerEntryPath(const QString& dataHome)
{
    return dataHome + "/applications/halvane-pagora.desktop";
}

bool WriteViewerEntry(const QString& dataHome, const QString& viewerPath)
{
    QFile source(kEntryTemplate);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QByteArray entry;
    for (const QByteArray& line : source.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        entry += line.startsWith("Exec=") ? ("Exec=" + ExecProgram(viewerPath) + " %f").toUtf8() : line;
        entry += '\n';
    }
    const QString path = ViewerEntryPath(dataHome);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size() && file.commit();
}
