// The program's one setting, read from the settings file: the stand-in for the registry key
// of the current user. A key path names a group of the file; "" is its [General] section.
#pragma once

#include <cstdint>

enum RegistryStatus {
    REGISTRY_OK = 0,
    REGISTRY_MISSING = 2,
    REGISTRY_TOO_LONG = 234,
    REGISTRY_UNREADABLE = 13,
};

// Copies the value's text and its NUL into buffer (the first byte is cleared first).
// Returns REGISTRY_OK, or REGISTRY_MISSING / REGISTRY_TOO_LONG (buffer then holds "").
int ReadRegistryValue(const char* keyPath, const char* valueName, char* buffer, int size);

// The value as a number, or defaultValue when it is absent or not an integer that fits
// 32 bits (decimal, or hexadecimal with 0x; negative numbers down to -2147483648).
uint32_t ReadRegistryDword(const char* keyPath, const char* valueName, uint32_t defaultValue);

// The value as a switch: a number as above (non-zero is on) or one of the words people write
// in an INI file, true/false, yes/no, on/off, in any case. Returns REGISTRY_OK (with `on`
// set), REGISTRY_MISSING, or REGISTRY_UNREADABLE for any other value.
int ReadRegistrySwitch(const char* keyPath, const char* valueName, bool& on);
