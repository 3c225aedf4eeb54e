// Test support shared by the fax tests: a private temporary folder, removed with everything
// in it at the end, and whole-file reads and writes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class TempFolder {
public:
    // mkdtemp replaces the six X's of the pattern in place and creates the folder; when it fails,
    // the path stays empty.
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-test-XXXXXX").string();
        path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempFolder()
    {
        // Errors go into the ignored code so the destructor never throws, even when the folder is
        // already gone.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // Copies are refused because each copy would remove the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string File(const std::string& name) const { return path + "/" + name; }

    // Lists only the names of the folder's direct entries, in the order the file system gives
    // them.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::string path;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the bytes as they are, trunc replaces any earlier contents, and write
    // errors go unreported.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
