// The settings file $XDG_CONFIG_HOME/Halvane/Pelorin.conf (INI): [General] DeleteFax,
// [Ports] COM1..COM4, [Setup] DefaultPassword. It may hold the remote-retrieval password, so
// whatever writes it leaves it readable by its owner alone (mode 0600).
#pragma once

#include <QSettings>

#include <memory>
#include <string>

// The settings; they are written when the object goes.
std::unique_ptr<QSettings> OpenSettings();

std::string SettingsFilePath();

// Why the settings file cannot be read ("it is a folder", the system's reason, or that it is no
// INI file), or "" when it can be or is absent.
std::string SettingsFileFault();
