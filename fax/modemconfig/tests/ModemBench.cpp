/*
 * Sets up test modems for the configuration code. The bench starts an emulator for each port that
 * has options and writes its device path into the settings file under "Ports/COMn". ModemOn builds
 * the options array for one port, StoreCommands keeps the AT&Z commands an emulator received, and
 * ListingStyleName names parameterised listing tests.
 */
#include "ModemBench.h"

#include "Settings.h"

#include <gtest/gtest.h>

ModemBench::ModemBench(const std::array<std::unique_ptr<ModemOptions>, 4>& portOptions)
{
    auto settings = OpenSettings();
    for (int index = 0; index < 4; ++index) {
        // A port without an emulator gets a path that cannot be opened.
        QString device = QStringLiteral("/nonexistent/ttyCOM%1").arg(index + 1);
        if (portOptions[index]) {
            modems[index] = std::make_unique<ModemEmulator>(std::vector<EmulatedCall>{}, *portOptions[index]);
            // EXPECT rather than ASSERT: a failed start is reported, and the port still gets the
            // emulator's device path.
            EXPECT_TRUE(modems[index]->Start());
            device = QString::fromStdString(modems[index]->DevicePath());
        }
        settings->setValue(QStringLiteral("Ports/COM%1").arg(index + 1), device);
    }
    // Written out before the code under test reads the settings file.
    settings->sync();
}

std::array<std::unique_ptr<ModemOptions>, 4> ModemOn(int port, const ModemOptions& options)
{
    std::array<std::unique_ptr<ModemOptions>, 4> portOptions;
    // port counts from 1, so only 1 to 4 are in range.
    portOptions[port - 1] = std::make_unique<ModemOptions>(options);
    return portOptions;
}

std::vector<std::string> StoreCommands(const ModemEmulator& modem)
{
    std::vector<std::string> stores;
    for (const std::string& command : modem.Commands())
        if (command.rfind("AT&Z", 0) == 0)
            stores.push_back(command);
    return stores;
}

std::string ListingStyleName(const testing::TestParamInfo<ModemOptions>& info)
{
    const char* layouts[] = {"OnePerLine", "TwoColumns", "OneLine"};
    // The layout name is picked by the enum's value, e.g. "TwoColumnsWithZEchoed".
    return std::string(layouts[static_cast<int>(info.param.listingLayout)]) + (info.param.listingWithZ ? "WithZ" : "")
        + (info.param.echo ? "Echoed" : "");
}
