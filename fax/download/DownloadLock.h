// One download at a time per data folder: the lock file kelfax.lock beside the fax log, held
// (flock) by whichever process downloads, for the whole download. The window's Receive and
// the background check meet here before either asks for the modem's port.
#pragma once

#include <string>

inline constexpr char kDownloadLockName[] = "kelfax.lock";

class DownloadLock {
public:
    // Tries once, without waiting, to take the lock of `dataFolder` (ending in '/'). The lock
    // file is made private (0600) and never opened through a symbolic link.
    explicit DownloadLock(const std::string& dataFolder);
    ~DownloadLock();
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

    bool Held() const { return fd >= 0; }
    // Why the lock is not held: EWOULDBLOCK while another download holds it, else the errno
    // of opening the lock file.
    int Error() const { return error; }

private:
    int fd = -1;
    int error = 0;
};
