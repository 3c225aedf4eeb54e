#include "DataFolder.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

// Makes `folder` (and its parents) and checks that files can be made in it; returns "" or
// the reason why it cannot be used.
std::string MakeUsable(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return error.message();
    if (!std::filesystem::is_directory(folder, error))
        return std::strerror(ENOTDIR);
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

DataFolder PrepareDataFolderIn(const std::string& programFolder, const std::string& fallback)
{
    DataFolder folder;
    folder.failure = "Cannot use a data folder for the fax log and the fax files:";
    for (const std::string& candidate : {WithoutSlash(programFolder) + "/data", WithoutSlash(fallback)}) {
        const std::string reason = MakeUsable(candidate);
        if (reason.empty())
            return {candidate + '/', {}};
        folder.failure += "\n" + candidate + ": " + reason;
    }
    return folder;
}

DataFolder PrepareDataFolder()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return PrepareDataFolderIn(program.parent_path().string(), dataHome.toStdString() + "/Halvane/Pelorin/data");
}
