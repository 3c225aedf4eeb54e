/*
 * Tests how settings are read through the registry-style functions: 32-bit integers, on/off
 * switches, and strings copied into fixed buffers. Each case first writes its value through
 * OpenSettings. An empty section names a key at the top level, while a section such as Setup
 * prefixes the key, as in Setup/DefaultPassword.
 */
#include "Registry.h"
#include "Settings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct DwordCase {
    std::optional<QString> stored;
    uint32_t expected;
};

// The settings file lives in a private folder, set before Qt first looks for it; Qt keeps
// that folder for the rest of the process, so one folder serves the whole suite.
class RegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created before any test opens the settings, and deleted with its contents after the last
        // test.
        config = new TempFolder;
        setenv("XDG_CONFIG_HOME", config->Path().c_str(), 1);
    }
    static void TearDownTestSuite() { delete config; }

    static TempFolder* config;
};

TempFolder* RegistryTest::config = nullptr;

// Spaces are trimmed and a 0x prefix reads as hex. -1 wraps to 0xFFFFFFFF, but one past either
// 32-bit end (4294967296 or -2147483649), empty text, words and over-long digit strings all fall
// back to the default 1.
TEST_F(RegistryTest, DeleteFaxReadsOnlyIntegersThatFit32BitsElseTheDefault)
{    const DwordCase cases[] = {
        {std::nullopt, 1},       {"0", 0},          {"1", 1},      {"7", 7},
        {" 0 ", 0},              {"0x10", 16},      {"-1", 0xFFFFFFFF}, {"4294967295", 0xFFFFFFFF},
        {"4294967296", 1},       {"-2147483649", 1}, {"", 1},       {"yes", 1},
        {"12345678901234567890123", 1},
    };
    for (const DwordCase& c : cases) {
        {
            // The settings object is closed at the end of this block, before the read, and clear
            // drops the previous case's value so that an absent case really has no key.
            auto settings = OpenSettings();
            settings->clear();
            if (c.stored)
                settings->setValue("DeleteFax", *c.stored);
        }
        EXPECT_EQ(ReadRegistryDword("", "DeleteFax", 1), c.expected) << c.stored.value_or("(absent)").toStdString();
    }
}

struct SwitchCase {
    std::optional<QString> stored;
    int status;
    bool on;
};

// The words people write in an INI file count; anything else is unreadable, never "on".
TEST_F(RegistryTest, SwitchReadsNumbersAndTheWordsOfIniFiles)
{
    // A missing key and an unreadable value both leave the flag as it was; any accepted value sets
    // it, and 0x0 counts as a number.
    const SwitchCase cases[] = {
        {std::nullopt, REGISTRY_MISSING, true}, {"0", REGISTRY_OK, false},   {"1", REGISTRY_OK, true},
        {"false", REGISTRY_OK, false},          {"TRUE", REGISTRY_OK, true}, {"No", REGISTRY_OK, false},
        {"yes", REGISTRY_OK, true},             {" off ", REGISTRY_OK, false}, {"on", REGISTRY_OK, true},
        {"0x0", REGISTRY_OK, false},            {"maybe", REGISTRY_UNREADABLE, true}, {"", REGISTRY_UNREADABLE, true},
        {"123456789012345678901234567890", REGISTRY_UNREADABLE, true},
    };
    for (const SwitchCase& c : cases) {
        {
            auto settings = OpenSettings();
            settings->clear();
            if (c.stored)
                settings->setValue("DeleteFax", *c.stored);
        }
        // Preset to true so the cases that must not touch the flag show it unchanged.
        bool on = true;
        EXPECT_EQ(ReadRegistrySwitch("", "DeleteFax", on), c.status) << c.stored.value_or("(absent)").toStdString();
        EXPECT_EQ(on, c.on) << c.stored.value_or("(absent)").toStdString();
    }
}

TEST_F(RegistryTest, ValueLongerThanTheBufferIsRefusedAndLeavesItEmpty)
{
    OpenSettings()->setValue("Setup/DefaultPassword", "12345");
    // Five characters need six bytes with the terminator, so a five-byte buffer is refused and
    // emptied, losing its old xyz, while six bytes hold the value.
    char buffer[5] = "xyz";
    EXPECT_EQ(ReadRegistryValue("Setup", "DefaultPassword", buffer, 5), REGISTRY_TOO_LONG);
    EXPECT_STREQ(buffer, "");
    char wide[6];
    EXPECT_EQ(ReadRegistryValue("Setup", "DefaultPassword", wide, 6), REGISTRY_OK);
    EXPECT_STREQ(wide, "12345");
    EXPECT_EQ(ReadRegistryValue("Setup", "Missing", wide, 6), REGISTRY_MISSING);
}

} // namespace
