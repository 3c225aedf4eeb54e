/*
 * Turns the background-check settings into a systemd user timer. LoadBackgroundCheck reads the
 * stored values. ApplyBackgroundCheck works in a fixed order: it checks the program's path, writes
 * the service unit and then the timer unit from resource templates filled in by UnitText, then has
 * systemctl reload and enable or disable the timer, and stores the settings last. Each step
 * returns an empty string on success or a sentence for the user. It stops at the first failure, so
 * the settings it stores always match what systemd was last told.
 */
#include "ReceiveTimer.h"

#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

constexpr char kGroup[] = "BackgroundCheck";
constexpr int kSystemctlWaitMs = 30000;

// systemd runs no program whose path holds quotes, backslashes or control characters.
bool SystemdCanRun(const QString& program)
{
    // Characters below 0x20 and 0x7f (DEL) are the control characters. Quotes and backslashes are
    // refused too, because QuotedForSystemd only wraps the path in double quotes and escapes
    // nothing inside them.
    return std::none_of(program.begin(), program.end(),
                        [](QChar c) { return c == '"' || c == '\'' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// A program's path as the first word of an ExecStart= line: quoted for its blanks, with
// systemd's specifier sign % doubled (a $ stands for itself there).
QString QuotedForSystemd(QString program)
{
    // The parameter is a copy, so replace() leaves the caller's string alone. For example,
    // /opt/a%b/fax becomes "/opt/a%%b/fax".
    return '"' + program.replace('%', "%%") + '"';
}

// A systemd user instance runs for this session when it has its folder in the runtime folder.
bool UserSystemdRuns()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR counts as no instance, so the check never looks for a folder named
    // /systemd at the root.
    return !runtime.isEmpty() && QFileInfo(runtime + "/systemd").isDir();
}

QString WriteUnit(const QString& folder, const char* unit, const QByteArray& text)
{
    QSaveFile file(folder + '/' + unit);
    // The folder is made first. QSaveFile replaces the unit only on commit(), so a failure leaves
    // any earlier unit whole. A short write counts as a failure.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return QString("The unit %1 could not be written (%2).").arg(file.fileName(), file.errorString());
    return {};
}

// Runs systemctl --user with `arguments`; "" or what went wrong, in systemctl's own words.
QString Systemctl(const QStringList& arguments)
{
    QProcess systemctl;
    systemctl.start("systemctl", QStringList {"--user"} + arguments);
    const QString command = "systemctl --user " + arguments.join(' ');
    // On a timeout the process is killed and waited for, so no systemctl is left running behind
    // the returned message.
    if (!systemctl.waitForFinished(kSystemctlWaitMs)) {
        systemctl.kill();
        systemctl.waitForFinished();
        return QString("%1 failed: %2").arg(command, systemctl.errorString());
    }
    if (systemctl.exitStatus() == QProcess::NormalExit && systemctl.exitCode() == 0)
        return {};
    // systemctl's own standard error is preferred. The exit code is reported only when it printed
    // nothing.
    const QString said = QString::fromLocal8Bit(systemctl.readAllStandardError()).trimmed();
    return QString("%1 failed: %2").arg(command, said.isEmpty() ? QString("exit status %1").arg(systemctl.exitCode()) : said);
}

} // namespace

BackgroundCheck LoadBackgroundCheck()
{
    const auto settings = OpenSettings();
    settings->beginGroup(kGroup);
    BackgroundCheck check;
    check.enabled = settings->value("Enabled", false).toBool();
    // A stored value outside 1..kLongestIntervalMinutes is pulled to the nearer end. For example,
    // 0 becomes 1. A missing value keeps the struct's default.
    check.intervalMinutes = std::clamp(settings->value("IntervalMinutes", check.intervalMinutes).toInt(), 1,
                                       BackgroundCheck::kLongestIntervalMinutes);
    return check;
}

QByteArray UnitText(const char* unit, const QString& program, int intervalMinutes)
{
    QFile file(QString(":/units/%1.in").arg(unit));
    // This returns an empty array when the path is one systemd would not run or the template is
    // not in the resources.
    if (!SystemdCanRun(program) || !file.open(QIODevice::ReadOnly))
        return {};
    // Every occurrence of each placeholder is replaced. The program path arrives quoted and with %
    // doubled.
    return file.readAll()
        .replace("@FAX_PROGRAM@", QuotedForSystemd(program).toUtf8())
        .replace("@INTERVAL_MINUTES@", QByteArray::number(intervalMinutes));
}

QString UserUnitFolder()
{
    // This is the systemd/user folder under the writable config location, by default
    // ~/.config/systemd/user.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/systemd/user";
}

QString ApplyBackgroundCheck(const BackgroundCheck& check)
{
    const QString program = QCoreApplication::applicationFilePath();
    if (!SystemdCanRun(program))
        return QString("systemd cannot run %1: its path holds a quote, a backslash or a control character.").arg(program);
    const QString folder = UserUnitFolder();
    for (const char* unit : {kServiceUnit, kTimerUnit}) {
        if (const QString failure = WriteUnit(folder, unit, UnitText(unit, program, check.intervalMinutes)); !failure.isEmpty())
            return failure;
    }
    const QString verb = check.enabled ? "enable" : "disable";
    // When no user instance runs, the units stay written but nothing is switched or stored. The
    // message gives the exact systemctl command to run elsewhere.
    if (!UserSystemdRuns())
        return QString("No systemd user instance runs for this session, so the background check cannot be switched "
                       "%1 here. Its units are in %2; where a user instance runs, this switches it %1:\n\n"
                       "systemctl --user %3 --now %4")
            .arg(check.enabled ? "on" : "off", folder, verb, kTimerUnit);
    // daemon-reload comes first so systemd reads the units just written. --now starts or stops the
    // timer at once as well as enabling or disabling it.
    for (const QStringList& arguments : {QStringList {"daemon-reload"}, QStringList {verb, "--now", kTimerUnit}}) {
        if (const QString failure = Systemctl(arguments); !failure.isEmpty())
            return failure;
    }
    // The settings are stored only after both systemctl calls succeed, so a failure keeps the
    // previous Enabled and IntervalMinutes.
    const auto settings = OpenSettings();
    settings->beginGroup(kGroup);
    settings->setValue("Enabled", check.enabled);
    settings->setValue("IntervalMinutes", check.intervalMinutes);
    return {};
}
