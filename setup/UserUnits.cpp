#include "UserUnits.h"

#include "FileChanges.h"

#include <QFile>

#include <algorithm>

namespace {

constexpr const char* kUnits[] = {"pelorin-receive.service", "pelorin-receive.timer"};
// As the package has it.
constexpr char kIntervalMinutes[] = "10";

QString UnitPath(const QString& dataHome, const char* unit)
{
    return dataHome + "/systemd/user/" + unit;
}

// The unit's template from the build with the program, quoted as ExecStart's first word (its
// specifier sign % doubled), and the interval filled in; empty when systemd could not run it.
QByteArray FilledUnit(const char* unit, QString programPath)
{
    const bool runnable = std::none_of(programPath.begin(), programPath.end(), [](QChar c) {
        return c == '"' || c == '\'' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f;
    });
    QFile file(QString(":/setup/%1.in").arg(unit));
    if (!runnable || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll()
        .replace("@FAX_PROGRAM@", ('"' + programPath.replace('%', "%%") + '"').toUtf8())
        .replace("@INTERVAL_MINUTES@", kIntervalMinutes);
}

} // namespace

bool WriteUserUnits(FileChanges& files, const QString& dataHome, const QString& programPath)
{
    for (const char* unit : kUnits) {
        const QByteArray text = FilledUnit(unit, programPath);
        if (text.isEmpty() || !files.Write(UnitPath(dataHome, unit), text))
            return false;
    }
    return true;
}

bool RemoveUserUnits(FileChanges& files, const QString& dataHome)
{
    bool removed = true;
    for (const char* unit : kUnits)
        removed = files.Remove(UnitPath(dataHome, unit), dataHome) && removed;
    return removed;
}
