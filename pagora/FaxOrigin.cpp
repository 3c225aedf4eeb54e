/*
 * Finds the log record for a fax file and builds the window title and export names from it.
 * FindFaxOrigin reads the fixed-size FaxRecord entries of kelfax.dat in the fax's own folder. It
 * keeps the sender and time of the last entry whose file matches and whose date is valid.
 * DocumentTitle and ExportBaseName fall back to the fax file's name when no record was found.
 * ExportPath places the export name in the documents folder, or in the home folder when there is
 * none.
 */
#include "FaxOrigin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <string_view>

#include "FaxRecord.h"

namespace {

// A text field of the record, up to its NUL.
template <std::size_t N>
QString Text(const char (&field)[N])
{
    const std::string_view text = RecordText(field);
    // The record text is decoded with the local 8-bit encoding, and trimming keeps padding blanks
    // out of titles and file names.
    return QString::fromLocal8Bit(text.data(), qsizetype(text.size())).trimmed();
}

bool SameFile(const QString& logged, const QFileInfo& fax)
{
    const QFileInfo named(logged);
    // The file names must agree, while the canonical paths are compared only when the logged path
    // still resolves; a log entry whose folder has since moved or vanished gives an empty
    // canonical path and so matches by name alone.
    return named.fileName() == fax.fileName() && (named.canonicalFilePath().isEmpty() || named.canonicalFilePath() == fax.canonicalFilePath());
}

// Characters a file name should not hold on any desktop.
QString FileNameSafe(QString text)
{
    // Every path separator, wildcard, quote, pipe or control character becomes '_', so a sender
    // "+49/30 12" yields "+49_30 12".
    for (QChar& c : text)
        if (QString("/\\:*?\"<>|").contains(c) || c < QChar(' '))
            c = '_';
    return text;
}

}

FaxOrigin FindFaxOrigin(const QString& faxPath)
{
    const QFileInfo fax(faxPath);
    // Without a readable log beside the fax, the origin stays unknown and callers fall back to the
    // file name.
    QFile log(fax.dir().filePath("kelfax.dat"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    FaxOrigin origin;
    FaxRecord record;
    // Only whole records are read, so a short tail ends the loop. A later match overwrites an
    // earlier one, so the last valid entry for the file wins.
    while (log.read(reinterpret_cast<char*>(&record), sizeof record) == qint64(sizeof record)) {
        if (!SameFile(Text(record.filePath), fax))
            continue;
        // A record with an impossible date or time, such as month 0, gives an invalid QDateTime
        // and is skipped, leaving any earlier match in place.
        const QDateTime received(QDate(record.year, record.month, record.day), QTime(record.hour, record.minute, record.second));
        if (received.isValid())
            origin = {Text(record.faxNumber), received};
    }
    return origin;
}

QString DocumentTitle(const QString& faxPath, const FaxOrigin& origin)
{
    if (!origin.IsKnown())
        return QFileInfo(faxPath).fileName();
    const QString sender = origin.sender.isEmpty() ? QCoreApplication::translate("pagora", "unknown sender") : origin.sender;
    return QCoreApplication::translate("pagora", "Fax from %1, %2").arg(sender, QLocale().toString(origin.received, QLocale::ShortFormat));
}

QString ExportBaseName(const QString& faxPath, const FaxOrigin& origin)
{
    if (!origin.IsKnown())
        return QFileInfo(faxPath).completeBaseName();
    const QString sender = origin.sender.isEmpty() ? QCoreApplication::translate("pagora", "unknown sender") : origin.sender;
    // The fixed "yyyy-MM-dd HH-mm" form has no colons and does not depend on the locale, so 3 May
    // at 14:05 gives "… 2024-05-03 14-05" on every desktop.
    return FileNameSafe(QCoreApplication::translate("pagora", "Fax from %1 %2").arg(sender, origin.received.toString("yyyy-MM-dd HH-mm")));
}

QString ExportPath(const QString& faxPath, const FaxOrigin& origin, const QString& suffix)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder is used only when the platform names one and it exists; otherwise the
    // home folder is used.
    const QDir folder(!documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath());
    return folder.filePath(ExportBaseName(faxPath, origin) + "." + suffix);
}
