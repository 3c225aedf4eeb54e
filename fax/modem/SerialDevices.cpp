/*
 * Lists serial devices below a device folder by gathering candidates in priority order, resolving
 * each to its real device and dropping consoles and repeats. ComPortDevice prefers the [Ports]
 * setting and only then takes the n-th discovered device.
 */
#include "SerialDevices.h"

#include "Settings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr size_t kPortCount = 4;

// The device names (ttyS0, tty0, ...) that the kernel writes its console to.
std::set<std::string> ConsoleNames(const std::string& consoles)
{
    std::set<std::string> names;
    std::ifstream in(consoles);
    // Only the first field of each line is the device name; the rest are its flags.
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name)
            names.insert(name);
    }
    return names;
}

// The entries of `folder` whose names start with `prefix`, in name order.
std::vector<std::filesystem::path> Entries(const std::filesystem::path& folder, const std::string& prefix)
{
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    // A missing folder gives no entries rather than an exception, because the error_code overload
    // is used.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().starts_with(prefix))
            entries.push_back(entry.path());
    }
    // Sorting makes the order, and so the COM numbering, independent of directory order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

std::vector<std::string> FindSerialDevices(const std::string& devices, const std::string& consoles)
{
    const std::filesystem::path root(devices);
    std::vector<std::filesystem::path> candidates = Entries(root / "serial" / "by-id", "");
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const auto found = Entries(root, prefix);
        candidates.insert(candidates.end(), found.begin(), found.end());
    }
    // ttyS0 to ttyS3 are candidates whether they exist or not; canonical fails for a missing one,
    // and it is skipped below.
    for (int n = 0; n < static_cast<int>(kPortCount); ++n)
        candidates.push_back(root / ("ttyS" + std::to_string(n)));

    const std::set<std::string> consoleNames = ConsoleNames(consoles);
    std::set<std::filesystem::path> taken; // the real devices, so a by-id link and its target count once
    std::vector<std::string> chosen;
    for (const auto& candidate : candidates) {
        std::error_code error;
        const auto device = std::filesystem::canonical(candidate, error);
        // Because a device is skipped once its canonical path is taken, a by-id link and the
        // ttyUSB0 it points to yield only the by-id name, since it came first.
        if (error || consoleNames.count(device.filename().string()) != 0 || !taken.insert(device).second)
            continue;
        chosen.push_back(candidate.string());
    }
    return chosen;
}

std::vector<std::string> DiscoverSerialDevices(const std::string& devices, const std::string& consoles)
{
    std::vector<std::string> found = FindSerialDevices(devices, consoles);
    if (found.size() > kPortCount)
        found.resize(kPortCount);
    return found;
}

std::string ComPortDevice(int port)
{
    if (port < 1 || port > static_cast<int>(kPortCount))
        return {};
    const QString key = QStringLiteral("Ports/COM%1").arg(port);
    if (const auto settings = OpenSettings(); settings->contains(key))
        return settings->value(key).toString().toStdString();
    const std::vector<std::string> found = DiscoverSerialDevices();
    // For example, port 3 with only two devices found gives an empty path.
    return static_cast<size_t>(port) <= found.size() ? found[static_cast<size_t>(port) - 1] : std::string();
}
