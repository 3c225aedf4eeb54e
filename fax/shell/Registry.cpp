#include "Registry.h"

#include "Settings.h"

#include <cstring>
#include <limits>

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
    std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()) + 1);
    return REGISTRY_OK;
}

uint32_t ReadRegistryDword(const char* keyPath, const char* valueName, uint32_t defaultValue)
{
    char text[24];
    if (ReadRegistryValue(keyPath, valueName, text, sizeof text) != REGISTRY_OK)
        return defaultValue;
    const QByteArray digits = QByteArray(text).trimmed();
    const bool hexadecimal = digits.startsWith("0x") || digits.startsWith("0X");
    bool ok = false;
    const qlonglong number = hexadecimal ? digits.mid(2).toLongLong(&ok, 16) : digits.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<uint32_t>::max())
        return defaultValue;
    return static_cast<uint32_t>(number);
}
