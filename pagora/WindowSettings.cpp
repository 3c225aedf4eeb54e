/*
 * Reads and writes the viewer's window geometry, zoom mode and fixed zoom under the Pagora group
 * of a shared INI file, and fits a remembered window onto a screen.
 */
#include "WindowSettings.h"

#include <QSettings>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The settings file of the programs: $XDG_CONFIG_HOME/Halvane/Pelorin.conf (Qt's own INI
// naming would add ".ini").
QSettings OpenSettings()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QSettings(folder + "/Halvane/Pelorin.conf", QSettings::IniFormat);
}

}

WindowSettings ReadWindowSettings()
{
    QSettings file = OpenSettings();
    file.beginGroup("Pagora");
    WindowSettings settings;
    settings.geometry = file.value("Geometry").toRect();
    const int mode = file.value("ZoomMode", int(ZoomMode::FitWidth)).toInt();
    // A stored mode outside FitWidth to Fixed keeps the default FitWidth.
    if (mode >= int(ZoomMode::FitWidth) && mode <= int(ZoomMode::Fixed))
        settings.zoomMode = ZoomMode(mode);
    settings.zoom = file.value("Zoom", 1.0).toDouble();
    return settings;
}

void WriteWindowSettings(const WindowSettings& settings)
{
    QSettings file = OpenSettings();
    file.beginGroup("Pagora");
    file.setValue("Geometry", settings.geometry);
    file.setValue("ZoomMode", int(settings.zoomMode));
    // QSettings writes the changes out when `file` goes out of scope.
    file.setValue("Zoom", settings.zoom);
}

QRect FitOnScreen(const QRect& wanted, const QMargins& frame, const QRect& screen)
{
    QRect outer(wanted.topLeft(), wanted.size().grownBy(frame));
    // The outer size is shrunk before the clamps so that their upper bound stays at or above the
    // lower one, as std::clamp requires. For example, an 800 x 600 window at (900, 300) with the
    // 8/40/8/8 reserve is 816 x 648 outside. On a 1280 x 720 screen at 0,0 it moves to (464, 72).
    outer.setWidth(std::min(outer.width(), screen.width()));
    outer.setHeight(std::min(outer.height(), screen.height()));
    outer.moveLeft(std::clamp(outer.left(), screen.left(), screen.right() + 1 - outer.width()));
    outer.moveTop(std::clamp(outer.top(), screen.top(), screen.bottom() + 1 - outer.height()));
    return {outer.topLeft(), outer.size().shrunkBy(frame)};
}
