/*
 * Checks that ReadSettingSwitch turns each stored DeleteFax text into Missing, Off, On or
 * Unreadable, writing each case through OpenSettings first.
 */
#include "SettingSwitch.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct SwitchCase {
    std::optional<QString> stored;
    SwitchReading expected;
};

// The words people write in an INI file count; anything else is unreadable, never "on".
TEST(SettingSwitchTest, SwitchReadsNumbersAndTheWordsOfIniFiles)
{
    // Missing comes only from an absent key; an empty value, an unknown word or a 30-digit number
    // is Unreadable.
    const SwitchCase cases[] = {
        {std::nullopt, SwitchReading::Missing}, {"0", SwitchReading::Off},          {"1", SwitchReading::On},
        {"false", SwitchReading::Off},          {"TRUE", SwitchReading::On},        {"No", SwitchReading::Off},
        {"yes", SwitchReading::On},             {" off ", SwitchReading::Off},      {"on", SwitchReading::On},
        {"0x0", SwitchReading::Off},            {"maybe", SwitchReading::Unreadable}, {"", SwitchReading::Unreadable},
        {"123456789012345678901234567890", SwitchReading::Unreadable},
    };
    for (const SwitchCase& c : cases) {
        {
            // The block ends before the read, so the settings object is destroyed and writes the
            // file first; clear() drops what the case before stored.
            auto settings = OpenSettings();
            settings->clear();
            if (c.stored)
                settings->setValue("DeleteFax", *c.stored);
        }
        EXPECT_EQ(ReadSettingSwitch("", "DeleteFax"), c.expected) << c.stored.value_or("(absent)").toStdString();
    }
}

} // namespace
