/*
 * Moves files into the home trash in the freedesktop.org layout and back out again. MoveToTrash
 * makes the files and info folders; ReserveName then claims a free name by creating its .trashinfo
 * note exclusively, and only after that is the file renamed into files/. A failed rename removes
 * the note again. RestoreFromTrash checks with CheckRestorable, renames the file back without
 * replacing anything where the system allows it, and then drops the note. The moving functions
 * report failure as an errno value, which TrashErrorText turns into words.
 */
#include "Trash.h"

#include <QByteArray>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes `folder` and whatever of its parents is missing, each private to its owner.
int MakeFolders(const std::filesystem::path& folder)
{
    // Try the folder itself first: in the common case its parent already exists and no recursion
    // is needed.
    if (mkdir(folder.c_str(), 0700) == 0)
        return 0;
    // Something already has this name, but only a directory will do; a plain file there gives
    // ENOTDIR.
    if (errno == EEXIST)
        return std::filesystem::is_directory(folder) ? 0 : ENOTDIR;
    // Only a missing parent is worth climbing for. The root is its own parent, which ends the
    // recursion.
    if (errno != ENOENT || folder == folder.parent_path())
        return errno;
    if (const int failure = MakeFolders(folder.parent_path()); failure != 0)
        return failure;
    // EEXIST counts as success, since another process may have made the folder after the first
    // attempt.
    return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// Calls HomeTrash on every use rather than keeping a copy of the path.
std::string FilesPath(const std::string& name)
{
    return HomeTrash() + "/files/" + name;
}

std::string InfoPath(const std::string& name)
{
    // The note is named after the trash name plus ".trashinfo", so "fax 1.tif" gets "info/fax
    // 1.tif.trashinfo".
    return HomeTrash() + "/info/" + name + ".trashinfo";
}

bool Exists(const std::string& path)
{
    struct stat status {};
    // lstat rather than stat, so a dangling symbolic link still counts as taking the name.
    return lstat(path.c_str(), &status) == 0;
}

// The note of a trashed file: its path, percent-encoded as a URL path, and the local time.
std::string InfoText(const std::string& original)
{
    // 32 bytes holds the 19 characters of "YYYY-MM-DDTHH:MM:SS" and the terminator.
    char date[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // Slashes stay as they are and other reserved bytes are encoded: "/tmp/fax 1.tif" becomes
    // "/tmp/fax%201.tif".
    const QByteArray path = QByteArray::fromStdString(original).toPercentEncoding("/");
    return "[Trash Info]\nPath=" + path.toStdString() + "\nDeletionDate=" + date + "\n";
}

// Claims a name in the trash by making its note (O_EXCL, so that two deletions never share one):
// the file's own name, else "stem.2.ext", "stem.3.ext", ... Returns 0 with `name` set, or errno.
int ReserveName(const std::filesystem::path& file, const std::string& info, std::string& name)
{
    // "fax 0.tif" splits into "fax 0" and ".tif", so its second candidate is "fax 0.2.tif"; a name
    // without an extension gets "name.2".
    const std::string stem = file.stem().string();
    const std::string extension = file.extension().string();
    for (int number = 1;; ++number) {
        name = number == 1 ? file.filename().string() : stem + "." + std::to_string(number) + extension;
        // O_EXCL makes the create fail with EEXIST when the note already exists, so checking and
        // claiming the name are one step.
        const int fd = open(InfoPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        const bool written = write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        // A short write may leave errno unset, so EIO stands in for it.
        const int failure = written ? 0 : errno != 0 ? errno : EIO;
        close(fd);
        // The name is free only if files/ lacks it too. A file in files/ without a note sends the
        // loop on to the next number after the note is removed.
        if (failure == 0 && !Exists(FilesPath(name)))
            return 0;
        // Runs both when the write failed and when the name turned out to be taken in files/.
        unlink(InfoPath(name).c_str());
        if (failure != 0)
            return failure;
    }
}

} // namespace

std::string HomeTrash()
{
    // GenericDataLocation is $XDG_DATA_HOME, or ~/.local/share when that is unset.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/Trash";
}

int MoveToTrash(const std::string& path, TrashedFile& trashed)
{
    const std::string trash = HomeTrash();
    for (const std::string& folder : {trash + "/files", trash + "/info"}) {
        if (const int failure = MakeFolders(folder); failure != 0)
            return failure;
    }
    // The path is made absolute and normalized lexically, so the note holds a full path without
    // "." or ".." parts; links are not resolved.
    const std::filesystem::path original = std::filesystem::absolute(path).lexically_normal();
    std::string name;
    // The note is written before the move, so that a file in files/ always has its note.
    if (const int failure = ReserveName(original, InfoText(original.string()), name); failure != 0)
        return failure;
    // rename fails with EXDEV across file systems and nothing is copied, so the file stays in
    // place and its note is removed.
    if (rename(original.c_str(), FilesPath(name).c_str()) != 0) {
        const int failure = errno;
        unlink(InfoPath(name).c_str());
        return failure;
    }
    trashed = TrashedFile {original.string(), name};
    return 0;
}

int CheckRestorable(const TrashedFile& trashed)
{
    if (!Exists(FilesPath(trashed.name)))
        return ENOENT;
    // Exists uses lstat, so even a dangling link at the original path counts as a taken place.
    return Exists(trashed.original) ? EEXIST : 0;
}

int RestoreFromTrash(const TrashedFile& trashed)
{
    if (const int failure = CheckRestorable(trashed); failure != 0)
        return failure;
    const std::string from = FilesPath(trashed.name);
    // RENAME_NOREPLACE makes the no-overwrite check part of the rename itself.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, trashed.original.c_str(), RENAME_NOREPLACE) != 0) {
        // A file system without the no-replace rename: the check above has to do.
        if (errno != EINVAL || rename(from.c_str(), trashed.original.c_str()) != 0)
            return errno;
    }
    // The note goes only once the file is back; a failed unlink is not reported.
    unlink(InfoPath(trashed.name).c_str());
    return 0;
}

std::string TrashErrorText(int error)
{
    switch (error) {
    case EXDEV: return "the trash " + HomeTrash() + " is on another file system";
    case ENOENT: return "it is no longer in the trash";
    case EEXIST: return "another file has taken its place";
    default: return std::strerror(error);
    }
}
