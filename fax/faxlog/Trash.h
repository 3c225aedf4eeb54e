// The desktop's trash in the home folder, laid out as the freedesktop.org trash: the file goes
// to $XDG_DATA_HOME/Trash/files and a note in Trash/info says where it came from and when, so
// that a file manager can put it back, and so can the program's Undo.
#pragma once

#include <string>

struct TrashedFile {
    std::string original; // the absolute path the file had
    std::string name;     // its name in Trash/files (and, with ".trashinfo", in Trash/info)
};

// The home trash folder, $XDG_DATA_HOME/Trash.
std::string HomeTrash();

// Moves the file at `path` into the home trash, making the trash's folders (mode 0700) where they
// are missing. Returns 0, or the errno of the failure (EXDEV: the trash lies on another file
// system); the file stays where it was then.
int MoveToTrash(const std::string& path, TrashedFile& trashed);

// 0 when the trashed file can go back: it is still in the trash (else ENOENT) and no other file
// has taken its place (else EEXIST).
int CheckRestorable(const TrashedFile& trashed);

// Moves a trashed file back to where it was, never over another file, and drops its note.
// Returns 0 or an errno as CheckRestorable's.
int RestoreFromTrash(const TrashedFile& trashed);

// A trash failure in words.
std::string TrashErrorText(int error);
