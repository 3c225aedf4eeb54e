// The defaults dialog 101 sets each time it opens: exactly eight values, the password taken
// from the settings file.
#include "ModemSettings.h"
#include "Settings.h"

#include <gtest/gtest.h>

namespace {

// Every value differs from the defaults the test expects, so a value that is wrongly left
// unchanged shows up.
ModemSettings AllChanged()
{
    ModemSettings settings;
    settings.rings = 7;
    settings.tollSaver = 1;
    settings.remoteRetrieval = 1;
    settings.password = "999";
    settings.voiceNotify = 1;
    settings.pagerNumber = "555";
    settings.pagerDisplay = "42";
    settings.startAfter = 5;
    settings.pagerPrefix = "*";
    settings.pagerSuffix = "*";
    settings.pagerDelimiter = "-";
    settings.pagerDelay = 4;
    settings.delimiterFirst = 1;
    settings.localFaxNumber = "111";
    settings.faxForwarding = 1;
    settings.targetFaxNumber = "222";
    return settings;
}

} // namespace

TEST(DialogDefaults, ResetsTheEightDefaultsAndKeepsEverythingElse)
{
    // Without this key, the default password comes out as "583".
    OpenSettings()->remove("Setup/DefaultPassword");
    ModemSettings settings = AllChanged();
    ResetDialogDefaults(settings);
    EXPECT_EQ(settings.rings, 2);
    EXPECT_EQ(settings.remoteRetrieval, 0);
    EXPECT_EQ(settings.password, "583");
    EXPECT_EQ(settings.voiceNotify, 0);
    EXPECT_EQ(settings.startAfter, 1);
    EXPECT_EQ(settings.pagerPrefix, "#");
    EXPECT_EQ(settings.pagerSuffix, "#");
    EXPECT_EQ(settings.pagerDelay, 12);
    // A fresh copy serves as the reference because settings was changed in place.
    const ModemSettings before = AllChanged();
    // These eight values are not defaults and must survive the reset unchanged.
    EXPECT_EQ(settings.tollSaver, before.tollSaver);
    EXPECT_EQ(settings.pagerNumber, before.pagerNumber);
    EXPECT_EQ(settings.pagerDisplay, before.pagerDisplay);
    EXPECT_EQ(settings.pagerDelimiter, before.pagerDelimiter);
    EXPECT_EQ(settings.delimiterFirst, before.delimiterFirst);
    EXPECT_EQ(settings.localFaxNumber, before.localFaxNumber);
    EXPECT_EQ(settings.faxForwarding, before.faxForwarding);
    EXPECT_EQ(settings.targetFaxNumber, before.targetFaxNumber);
}

TEST(DialogDefaults, PasswordComesFromTheSettingsFileWhenItHasOne)
{
    // A value in the settings file overrides the built-in password default.
    OpenSettings()->setValue("Setup/DefaultPassword", "246");
    ModemSettings settings;
    ResetDialogDefaults(settings);
    EXPECT_EQ(settings.password, "246");
    // Removed again so later tests see no key; a failed EXPECT does not stop the test before this
    // line.
    OpenSettings()->remove("Setup/DefaultPassword");
}
