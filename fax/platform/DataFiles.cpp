#include "DataFiles.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr mode_t kFileMode = 0600;
}

int OpenDataFile(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0 || (flags & O_ACCMODE) == O_RDONLY)
        return fd;
    // The owner reads and writes (whatever the umask took away from a new file), group and
    // others lose their access; a file of another user keeps its mode, since only its owner
    // may change it.
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != geteuid())
        return fd;
    const mode_t mode = (status.st_mode & 0700) | kFileMode;
    if ((status.st_mode & 07777) != mode)
        fchmod(fd, mode);
    return fd;
}

std::string DataFileErrorText(int error)
{
    if (error == ELOOP)
        return "it is a symbolic link, which is not followed";
    return std::strerror(error);
}
