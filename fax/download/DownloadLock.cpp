/*
 * Takes the folder's download lock once, without waiting, and keeps it while the descriptor stays
 * open. The destructor's close releases the flock.
 */
#include "DownloadLock.h"

#include "DataFiles.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DownloadLock::DownloadLock(const std::string& dataFolder)
{
    const int opened = OpenDataFile(dataFolder + kDownloadLockName, O_RDWR | O_CREAT);
    if (opened < 0) {
        error = errno;
        return;
    }
    if (flock(opened, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        close(opened);
        return;
    }
    fd = opened;
}

DownloadLock::~DownloadLock()
{
    if (fd >= 0)
        close(fd);
}
