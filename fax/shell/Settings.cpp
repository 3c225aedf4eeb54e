/*
 * Opens the user's INI settings; each call returns a new object.
 */
#include "Settings.h"

std::unique_ptr<QSettings> OpenSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Halvane", "Pelorin");
}
