#include "TestSettings.h"

#include "Settings.h"

#include <filesystem>
#include <stdlib.h>

namespace {
// Set before anything reads the settings; removed when the process ends.
struct PrivateConfigHome {
    PrivateConfigHome()
    {
        char pattern[] = "/tmp/modem-port-tests-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~PrivateConfigHome() { std::filesystem::remove_all(folder); }
    std::string folder;
} const configHome;
} // namespace

void PointPort(int port, const std::string& device)
{
    OpenSettings()->setValue(QStringLiteral("Ports/COM%1").arg(port), QString::fromStdString(device));
}

void ForgetPorts()
{
    OpenSettings()->remove(QStringLiteral("Ports"));
}
