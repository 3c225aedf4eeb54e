#include "FaxOrigin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdint>
#include <cstring>

namespace {

// The log's record: 324 bytes, little-endian; the time stamp as six 32-bit fields from byte
// 0, the sender's identification (21 bytes) at 40 and the fax file's path (263 bytes) at 61.
constexpr qsizetype RECORD_SIZE = 324;
constexpr qsizetype SENDER_AT = 40;
constexpr qsizetype SENDER_SIZE = 21;
constexpr qsizetype PATH_AT = 61;
constexpr qsizetype PATH_SIZE = 263;

int32_t Field(const QByteArray& record, int index)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(record.constData()) + index * 4;
    return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

// A text field up to its NUL.
QString Text(const QByteArray& record, qsizetype at, qsizetype size)
{
    const QByteArray field = record.mid(at, size);
    const qsizetype end = field.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? field : field.left(end)).trimmed();
}

bool SameFile(const QString& logged, const QFileInfo& fax)
{
    const QFileInfo named(logged);
    return named.fileName() == fax.fileName() && (named.canonicalFilePath().isEmpty() || named.canonicalFilePath() == fax.canonicalFilePath());
}

// Characters a file name should not hold on any desktop.
QString FileNameSafe(QString text)
{
    for (QChar& c : text)
        if (QString("/\\:*?\"<>|").contains(c) || c < QChar(' '))
            c = '_';
    return text;
}

}

FaxOrigin FindFaxOrigin(const QString& faxPath)
{
    const QFileInfo fax(faxPath);
    QFile log(fax.dir().filePath("kelfax.dat"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    FaxOrigin origin;
    for (QByteArray record = log.read(RECORD_SIZE); record.size() == RECORD_SIZE; record = log.read(RECORD_SIZE)) {
        if (!SameFile(Text(record, PATH_AT, PATH_SIZE), fax))
            continue;
        const QDateTime received(QDate(Field(record, 0), Field(record, 1), Field(record, 2)),
                                 QTime(Field(record, 3), Field(record, 4), Field(record, 5)));
        if (received.isValid())
            origin = {Text(record, SENDER_AT, SENDER_SIZE), received};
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
    return FileNameSafe(QCoreApplication::translate("pagora", "Fax from %1 %2").arg(sender, origin.received.toString("yyyy-MM-dd HH-mm")));
}
