// The settings file $XDG_CONFIG_HOME/Halvane/Pelorin.conf (INI): [General] DeleteFax,
// [Ports] COM1..COM4, [Setup] DefaultPassword.
#pragma once

#include <QSettings>

#include <memory>

std::unique_ptr<QSettings> OpenSettings();
