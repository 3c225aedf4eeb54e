/*
 * Reads named values from a settings group opened with OpenSettings, copying the text into a
 * caller's buffer. ReadRegistryDword and ReadRegistrySwitch read into a 24-byte buffer and parse
 * it as a number or an on/off switch.
 */
#include "Registry.h"

#include "Settings.h"

#include <cstring>
#include <limits>

// `size` counts the terminator: text of n bytes needs n+1. The buffer is emptied first, so a
// failed read leaves an empty string. An empty `keyPath` reads at the top level.
int ReadRegistryValue(const char* keyPath, const char* valueName, char* buffer, int size)
{
    if (size > 0)
        buffer[0] = '\0';
    auto settings = OpenSettings();
    if (keyPath[0] != '\0')
        settings->beginGroup(keyPath);
    if (!settings->contains(valueName))
        return REGISTRY_MISSING;
    const QByteArray text = settings->value(valueName).toString().toLocal8Bit();
    if (text.size() >= size)
        return REGISTRY_TOO_LONG;
    // The +1 copies the terminator that QByteArray keeps after its data.
    std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()) + 1);
    return REGISTRY_OK;
}

namespace {

// A 32-bit number in decimal or in hexadecimal with 0x; false when the text is none.
bool ParseDword(const QByteArray& text, uint32_t& value)
{
    const QByteArray digits = text.trimmed();
    const bool hexadecimal = digits.startsWith("0x") || digits.startsWith("0X");
    bool ok = false;
    // "0x" alone leaves no digits, so the parse fails.
    const qlonglong number = hexadecimal ? digits.mid(2).toLongLong(&ok, 16) : digits.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<uint32_t>::max())
        return false;
    // Negative numbers wrap: "-1" gives 0xFFFFFFFF.
    value = static_cast<uint32_t>(number);
    return true;
}

} // namespace

uint32_t ReadRegistryDword(const char* keyPath, const char* valueName, uint32_t defaultValue)
{
    char text[24];
    uint32_t value = defaultValue;
    // Text of 24 bytes or more, or text that is not a number, gives the default.
    if (ReadRegistryValue(keyPath, valueName, text, sizeof text) != REGISTRY_OK || !ParseDword(text, value))
        return defaultValue;
    return value;
}

int ReadRegistrySwitch(const char* keyPath, const char* valueName, bool& on)
{
    char text[24];
    const int status = ReadRegistryValue(keyPath, valueName, text, sizeof text);
    // A missing value leaves `on` untouched. So does any unreadable one.
    if (status == REGISTRY_MISSING)
        return status;
    const QByteArray word = QByteArray(text).trimmed().toLower();
    uint32_t number = 0;
    if (status != REGISTRY_OK)
        return REGISTRY_UNREADABLE;
    // Words are matched after trimming and lowercasing, so " YES " is on. Numbers count as on when
    // nonzero, so "0x0" is off.
    if (word == "true" || word == "yes" || word == "on")
        on = true;
    else if (word == "false" || word == "no" || word == "off")
        on = false;
    else if (ParseDword(word, number))
        on = number != 0;
    else
        return REGISTRY_UNREADABLE;
    return REGISTRY_OK;
}
