#include "DataFolder.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr char kLinkRefused[] = "it is a symbolic link, which is not followed";

std::string WithoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// "" when `folder` is a real folder (no link) of the user's own, else the reason.
std::string RealOwnFolder(const std::string& folder)
{
    struct stat status {};
    if (lstat(folder.c_str(), &status) != 0)
        return std::strerror(errno);
    if (S_ISLNK(status.st_mode))
        return kLinkRefused;
    if (!S_ISDIR(status.st_mode))
        return std::strerror(ENOTDIR);
    if (status.st_uid != geteuid())
        return "it belongs to another user";
    return {};
}

// Makes `folder` (private to the user) and its parents, and checks that files can be made in
// it; returns "" or the reason why it cannot be used.
std::string MakeUsable(const std::string& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), error);
    if (error)
        return error.message();
    if (mkdir(folder.c_str(), kFolderMode) == 0)
        chmod(folder.c_str(), kFolderMode); // whatever the umask took away
    else if (errno != EEXIST)
        return std::strerror(errno);
    if (std::string reason = RealOwnFolder(folder); !reason.empty())
        return reason;
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}

bool HoldsLog(const std::string& folder)
{
    struct stat status {};
    return lstat((folder + "/" + kFaxLogName).c_str(), &status) == 0;
}

} // namespace

DataFolder PrepareDataFolderIn(const std::string& programFolder, const std::string& fallback)
{
    const std::string candidates[] = {WithoutSlash(programFolder) + "/data", WithoutSlash(fallback)};
    for (const std::string& candidate : candidates) {
        if (!HoldsLog(candidate))
            continue;
        // Reading needs no write access: a folder that became read-only still shows its faxes.
        if (const std::string reason = RealOwnFolder(candidate); !reason.empty())
            return {{}, "Cannot use the data folder " + candidate + ": " + reason};
        return {candidate + '/', {}};
    }
    DataFolder folder;
    folder.failure = "Cannot use a data folder for the fax log and the fax files:";
    for (const std::string& candidate : candidates) {
        const std::string reason = MakeUsable(candidate);
        if (reason.empty())
            return {candidate + '/', {}};
        if (reason == kLinkRefused)
            return {{}, "Cannot use the data folder " + candidate + ": " + reason};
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

std::string MakeDataFolderWritable(const std::string& folder)
{
    // A trailing slash would follow a link.
    const int fd = open(WithoutSlash(folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? RealOwnFolder(WithoutSlash(folder)) : std::strerror(errno);
    struct stat status {};
    std::string reason;
    if (fstat(fd, &status) != 0)
        reason = std::strerror(errno);
    else if (status.st_uid != geteuid())
        reason = "it belongs to another user";
    else if ((status.st_mode & 07777) != (status.st_mode & kFolderMode) && fchmod(fd, status.st_mode & kFolderMode) != 0)
        reason = std::strerror(errno); // only group and others lose their access: a read-only folder stays so
    else if (access(folder.c_str(), W_OK | X_OK) != 0)
        reason = std::strerror(errno);
    close(fd);
    return reason;
}
