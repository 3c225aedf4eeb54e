// An on/off setting of the settings file, written as a number or as one of the words people
// write in an INI file.
#pragma once

enum class SwitchReading {
    On,
    Off,
    Missing,    // the setting is not in the file
    Unreadable, // the value is neither a number nor one of the words
};

// Reads `name` in `group` of the settings file ("" is its [General] section): a number that
// fits 32 bits (decimal, or hexadecimal with 0x; non-zero is on) or true/false, yes/no,
// on/off in any case.
SwitchReading ReadSettingSwitch(const char* group, const char* name);
