/*
 * Carries out setup's file writes and removals, and through Note records a "verb path" line for
 * each step that succeeds, so callers can join the Lines of several instances into one report. A
 * failed step records nothing.
 */
#include "FileChanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool FileChanges::Write(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return false;
    Note("wrote", path);
    return true;
}

bool FileChanges::Remove(const QString& path, const QString& keptFolder)
{
    // isSymLink is checked as well because exists follows links, so a dangling link would
    // otherwise be passed over.
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path)) {
        if (!QFile::remove(path))
            return false;
        Note("removed", path);
    }
    const QString kept = QDir::cleanPath(keptFolder) + '/';
    const QDir::Filters anything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QDir folder = QFileInfo(path).dir();
    // cleanPath plus the trailing slash keeps keptFolder itself, and a sibling such as
    // keptFolder2, from matching.
    while (QDir::cleanPath(folder.absolutePath()).startsWith(kept) && folder.isEmpty(anything)) {
        const QString name = folder.absolutePath();
        if (!folder.cdUp() || !folder.rmdir(QFileInfo(name).fileName()))
            break;
        Note("removed", name + '/');
    }
    return true;
}
