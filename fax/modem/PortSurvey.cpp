/*
 * Tells a serial device's state without opening it: stat and access decide missing or no
 * permission, then each process's fd folder under proc is searched for holders. TestPort instead
 * opens the device through CComPort as port 1, using SetDevice, and cuts the port's failure line
 * down to the reason.
 */
#include "PortSurvey.h"

#include "ComPort.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name of process `pid`, as /proc/PID/comm gives it.
std::string ProcessName(const std::filesystem::path& process)
{
    std::ifstream in(process / "comm");
    std::string name;
    std::getline(in, name);
    // An empty or unreadable comm file gives the generic "a program".
    return name.empty() ? "a program" : name;
}

// The processes other than this one that have the character device `device` open, as
// "name (pid N)", separated by commas.
std::string Holders(dev_t device, const std::string& proc)
{
    const std::string self = std::to_string(getpid());
    std::string holders;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator(proc, error)) {
        const std::string pid = process.path().filename().string();
        // Only numeric entries are processes, and this process is skipped, so the program's own
        // open port never counts as busy.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self)
            continue;
        std::error_code unreadable;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", unreadable)) {
            struct stat opened {};
            // A descriptor matches when stat follows it to a character device with the same device
            // number. One match names the process, hence the break.
            if (stat(fd.path().c_str(), &opened) == 0 && S_ISCHR(opened.st_mode) && opened.st_rdev == device) {
                holders += (holders.empty() ? "" : ", ") + ProcessName(process.path()) + " (pid " + pid + ")";
                break;
            }
        }
    }
    return holders;
}

} // namespace

PortStatus SurveyPort(const std::string& path, const std::string& proc)
{
    struct stat device {};
    if (stat(path.c_str(), &device) != 0)
        return {PortState::Missing, {}};
    // Only a refusal counts as NoPermission; any other access error falls through to the busy
    // check.
    if (access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM)) {
        const group* owner = getgrgid(device.st_gid);
        // The group's name, or its number when the group database has no entry for it.
        return {PortState::NoPermission, owner != nullptr ? owner->gr_name : std::to_string(device.st_gid)};
    }
    if (S_ISCHR(device.st_mode)) {
        if (std::string holders = Holders(device.st_rdev, proc); !holders.empty())
            return {PortState::Busy, holders};
    }
    return {PortState::Free, {}};
}

std::string PortStatusText(const PortStatus& status)
{
    switch (status.state) {
    case PortState::Free: return "free";
    case PortState::Busy: return "busy: held by " + status.detail;
    case PortState::NoPermission: return "no permission: join the group " + status.detail;
    case PortState::Missing: return "missing";
    }
    return {};
}

PortTest TestPort(const std::string& path)
{
    CComPort port;
    port.SetDevice(path);
    if (port.Open(1, 19200)) {
        port.Close();
        return {true, "OK"};
    }
    // Failures() reads "\nCOM1 (path): why"; the user chose the path, so only the why is told.
    const std::string failure = port.Failures();
    const std::string marker = "(" + path + "): ";
    const size_t at = failure.find(marker);
    return {false, at == std::string::npos ? "no answer" : failure.substr(at + marker.size())};
}
