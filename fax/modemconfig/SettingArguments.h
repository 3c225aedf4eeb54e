// The modem's configuration on the command line: printed as "NAME=VALUE" lines, and changed
// by "NAME=VALUE" arguments (the names of ModemSettings) through the setup dialogs' checks.
#pragma once

#include "ModemSettings.h"

#include <QStringList>

#include <string>

// One "NAME=VALUE" line per setting.
std::string FormatSettings(const ModemSettings& settings);

// Takes the arguments into `settings`, running the checks of each dialog whose values they
// name, and always those of dialog 101. On success `pagerString` is the pager dial string with
// the number and display as given; on the first failure `error` holds its message.
bool ApplySettingArguments(const QStringList& arguments, ModemSettings& settings, std::string& pagerString,
                           std::string& error);
