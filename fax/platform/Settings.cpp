#include "Settings.h"

#include <QStandardPaths>

std::unique_ptr<QSettings> OpenSettings()
{
    // Qt's own INI naming would add ".ini"; the file is named explicitly instead.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::make_unique<QSettings>(folder + "/Halvane/Pelorin.conf", QSettings::IniFormat);
}
