// Modem emulators on pseudo-terminals, wired to COM1..COM4 through the settings file.
#pragma once

#include "ModemEmulator.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

class ModemBench {
public:
    // Starts an emulator for each port that has options; the other ports point nowhere.
    explicit ModemBench(const std::array<std::unique_ptr<ModemOptions>, 4>& portOptions);

    // The emulator on port 1 to 4; null when that port has none.
    ModemEmulator* Modem(int port) const { return modems[port - 1].get(); }

private:
    std::array<std::unique_ptr<ModemEmulator>, 4> modems;
};

// A bench with one emulator on `port`.
std::array<std::unique_ptr<ModemOptions>, 4> ModemOn(int port, const ModemOptions& options = {});

// The AT&Z commands the emulator received.
std::vector<std::string> StoreCommands(const ModemEmulator& modem);

// A test name for emulator options that differ in how the AT&V listing is laid out.
std::string ListingStyleName(const testing::TestParamInfo<ModemOptions>& info);
