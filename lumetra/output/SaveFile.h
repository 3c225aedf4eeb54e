// The target file of a save: made new or opened to append to, written at its end, and on
// failure put back as it was (a new file is written beside the path and renamed over it only
// on success, once its data is on the disk; an appended file is cut back to its old length with its patched fields
// restored), so that a failed save never damages a fax.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Numbers in the files written, little-endian.
inline void PutLe16(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

inline void PutLe32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = uint8_t(value >> (8 * i));
    }
}

class SaveFile
{
public:
    SaveFile() = default;
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Starts a new file for `path` (or for the file a symbolic link there points at) in a
    // temporary file beside it; false when it cannot be made or something other than a
    // regular file is at the path.
    bool Create(const char* path);
    // Opens an existing regular file for reading and writing; false when it cannot be opened.
    bool OpenExisting(const char* path);
    // Whether something is (or may be) at the path, so that an append that cannot open it
    // must not create the file afresh.
    static bool Exists(const char* path);

    bool ReadAt(int64_t offset, void* buffer, size_t length) const;
    // Where the next Append lands: the end of the file.
    int64_t End() const { return end; }

    // Writes at the end; a short write is remembered and later writes are skipped.
    void Append(const void* data, size_t length);
    // Overwrites bytes inside what this save wrote.
    void WriteAt(int64_t offset, const void* data, size_t length);
    // Overwrites a 32-bit little-endian field that was there before the save; its old bytes
    // are kept to put back should the save fail.
    void Patch32(int64_t offset, uint32_t value);

    bool Failed() const { return failed; }

    // Closes the file; with a negative result first undoes the save, else puts a new file in
    // place once its data is on the disk. Returns `result`, or the code of a file that could not
    // be finished.
    int32_t Finish(int32_t result);

private:
    struct OldBytes
    {
        int64_t offset;
        uint8_t bytes[4];
    };

    void Undo();
    // Puts a new file in place of whatever was at its path; false when it cannot.
    bool Replace();

    int descriptor = -1;
    std::string path;      // the file written: the temporary file of a new one
    std::string finalPath; // where a new file goes on success
    bool created = false;
    bool replacing = false; // a new file that takes the place of an existing one
    int64_t originalLength = 0;
    int64_t end = 0;
    bool failed = false;
    std::vector<OldBytes> patched;
};
