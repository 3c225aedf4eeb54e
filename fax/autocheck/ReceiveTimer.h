// The background check: the systemd user timer pelorin-receive.timer starts the service
// pelorin-receive.service, which runs "fax receive --background", a minute after login and then
// every few minutes. The package installs both units for /usr/bin/fax, switched off; the
// window writes them into $XDG_CONFIG_HOME/systemd/user for the program that runs it and the
// interval chosen, and switches the timer on or off with systemctl --user. The choice is kept
// in the settings file's [BackgroundCheck] group (Enabled, IntervalMinutes).
#pragma once

#include <QByteArray>
#include <QString>

inline constexpr char kTimerUnit[] = "pelorin-receive.timer";
inline constexpr char kServiceUnit[] = "pelorin-receive.service";

struct BackgroundCheck {
    static constexpr int kDefaultIntervalMinutes = 10;
    static constexpr int kLongestIntervalMinutes = 24 * 60;

    bool enabled = false;
    int intervalMinutes = kDefaultIntervalMinutes; // 1 to kLongestIntervalMinutes
};

BackgroundCheck LoadBackgroundCheck();

// The text of `unit` (kTimerUnit or kServiceUnit) for `program`, checking every
// `intervalMinutes`; the program's path is quoted and escaped as systemd reads it. Empty when
// systemd cannot run a program of that path (quotes, backslashes, control characters).
QByteArray UnitText(const char* unit, const QString& program, int intervalMinutes);

// $XDG_CONFIG_HOME/systemd/user, where the user's own units override the package's.
QString UserUnitFolder();

// Writes both units into UserUnitFolder() for the program that runs and `check`'s interval,
// reloads the user's systemd and switches the timer on or off as `check` says; then keeps
// `check` in the settings. Returns "" or, when the timer could not be switched (no systemd user
// instance runs for this session, or systemctl failed), what the user should know; the
// settings are then left as they were.
QString ApplyBackgroundCheck(const BackgroundCheck& check);
