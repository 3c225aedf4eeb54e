#include "SettingSwitch.h"

#include "Settings.h"

#include <QByteArray>

#include <limits>

namespace {

// Values this long are no switch; the limit keeps the reading of odd values cheap.
constexpr qsizetype kLongestValue = 23;

// A 32-bit number in decimal or in hexadecimal with 0x; false when the text is none.
bool ParseNumber(const QByteArray& text, uint32_t& value)
{
    const QByteArray digits = text.trimmed();
    const bool hexadecimal = digits.startsWith("0x") || digits.startsWith("0X");
    bool ok = false;
    const qlonglong number = hexadecimal ? digits.mid(2).toLongLong(&ok, 16) : digits.toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<uint32_t>::max())
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

} // namespace

SwitchReading ReadSettingSwitch(const char* group, const char* name)
{
    auto settings = OpenSettings();
    if (group[0] != '\0')
        settings->beginGroup(group);
    if (!settings->contains(name))
        return SwitchReading::Missing;
    const QByteArray text = settings->value(name).toString().toLocal8Bit();
    if (text.size() > kLongestValue)
        return SwitchReading::Unreadable;
    const QByteArray word = text.trimmed().toLower();
    uint32_t number = 0;
    if (word == "true" || word == "yes" || word == "on")
        return SwitchReading::On;
    if (word == "false" || word == "no" || word == "off")
        return SwitchReading::Off;
    if (ParseNumber(word, number))
        return number != 0 ? SwitchReading::On : SwitchReading::Off;
    return SwitchReading::Unreadable;
}
