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
    file.setValue("Zoom", settings.zoom);
}

QRect FitOnScreen(QRect wanted, const QRect& screen)
{
    wanted.setWidth(std::min(wanted.width(), screen.width()));
    wanted.setHeight(std::min(wanted.height(), screen.height()));
    wanted.moveLeft(std::clamp(wanted.left(), screen.left(), screen.right() + 1 - wanted.width()));
    wanted.moveTop(std::clamp(wanted.top(), screen.top(), screen.bottom() + 1 - wanted.height()));
    return wanted;
}
