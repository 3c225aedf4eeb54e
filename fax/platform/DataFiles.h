// The files of the data folder: never opened through a symbolic link, and private to their
// owner whenever they are written.
#pragma once

#include <string>

// open(2) of `path` with `flags`, adding O_NOFOLLOW and O_CLOEXEC, so a symbolic link fails
// with ELOOP and its target is neither read, written nor created. A new file is made with mode
// 0600 whatever the umask, and group and others lose their access to a file opened for writing
// (a log of mode 0644 becomes 0600). Returns the descriptor, or -1 with errno set.
int OpenDataFile(const std::string& path, int flags);

// The reason for a failure of a data folder's file: the system's text, and for ELOOP that the
// file is a symbolic link.
std::string DataFileErrorText(int error);
