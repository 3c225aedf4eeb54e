#include "DesktopEntry.h"

#include "FileChanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {

// The templates and icons that the build puts into the program's resources.
QByteArray Resource(const QString& name)
{
    QFile file(":/setup/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program path as the Exec key's program: quoted when it holds a reserved character, with
// quote, backquote, dollar and backslash escaped inside the quotes, and percent signs doubled
// so that none reads as a field code.
QString ExecArgument(const QString& path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quoted = std::any_of(path.begin(), path.end(), [](QChar c) { return reserved.contains(c); });
    QString argument;
    for (const QChar c : path) {
        if (quoted && QStringLiteral("\"`$\\").contains(c))
            argument += '\\';
        argument += c == '%' ? QStringLiteral("%%") : QString(c);
    }
    return quoted ? '"' + argument + '"' : argument;
}

// The template with the program in Exec (its arguments kept), the icon's path in Icon and the
// extra category added.
QByteArray FillTemplate(const QByteArray& entryTemplate, const QString& programPath, const QString& iconPath,
                        const QString& extraCategory)
{
    QByteArray entry;
    for (const QByteArray& line : entryTemplate.split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("Exec=")) {
            const qsizetype space = line.indexOf(' ');
            entry += "Exec=" + EscapedValue(ExecArgument(programPath)).toUtf8() + (space < 0 ? "" : line.mid(space));
        } else if (line.startsWith("Icon=")) {
            entry += "Icon=" + EscapedValue(iconPath).toUtf8();
        } else if (line.startsWith("Categories=") && !extraCategory.isEmpty()) {
            entry += line + extraCategory.toUtf8() + ';';
        } else {
            entry += line;
        }
        entry += '\n';
    }
    return entry;
}

QString MimeFolder(const QString& dataHome)
{
    return dataHome + "/mime";
}

QString MimePackagePath(const QString& dataHome)
{
    return MimeFolder(dataHome) + "/packages/halvane-pagora.xml";
}

void UpdateMimeDatabase(const QString& dataHome)
{
    QProcess::execute("update-mime-database", {MimeFolder(dataHome)});
}

} // namespace

QString EntryPath(const QString& dataHome, const QString& id)
{
    return dataHome + "/applications/" + id + ".desktop";
}

QString IconPath(const QString& dataHome, const QString& id)
{
    return dataHome + "/icons/hicolor/64x64/apps/" + id + ".png";
}

bool WriteEntry(FileChanges& files, const QString& dataHome, const QString& id, const QString& programPath,
                const QString& extraCategory)
{
    const QByteArray entryTemplate = Resource(id + ".desktop");
    const QByteArray icon = Resource(id + ".png");
    if (entryTemplate.isEmpty() || icon.isEmpty())
        return false;
    const QString iconPath = IconPath(dataHome, id);
    return files.Write(iconPath, icon)
        && files.Write(EntryPath(dataHome, id), FillTemplate(entryTemplate, programPath, iconPath, extraCategory));
}

bool RemoveEntry(FileChanges& files, const QString& dataHome, const QString& id)
{
    const bool entryGone = files.Remove(EntryPath(dataHome, id), dataHome);
    return files.Remove(IconPath(dataHome, id), dataHome) && entryGone;
}

bool WriteMimePackage(FileChanges& files, const QString& dataHome)
{
    const QByteArray package = Resource("halvane-pagora-mime.xml");
    if (package.isEmpty() || !files.Write(MimePackagePath(dataHome), package))
        return false;
    UpdateMimeDatabase(dataHome);
    return true;
}

bool RemoveMimePackage(FileChanges& files, const QString& dataHome)
{
    if (!QFileInfo::exists(MimePackagePath(dataHome)))
        return true;
    if (!files.Remove(MimePackagePath(dataHome), MimeFolder(dataHome)))
        return false;
    // Without a package left, the database holds only what the tool made of ours.
    if (QDir(MimeFolder(dataHome) + "/packages").exists()) {
        UpdateMimeDatabase(dataHome);
    } else if (QDir(MimeFolder(dataHome)).removeRecursively()) {
        files.Note("removed", MimeFolder(dataHome) + '/');
    }
    return true;
}

QString EscapedValue(QString value)
{
    value.replace('\\', "\\\\").replace('\n', "\\n").replace('\t', "\\t").replace('\r', "\\r");
    if (value.startsWith(' '))
        value.replace(0, 1, "\\s");
    return value;
}
