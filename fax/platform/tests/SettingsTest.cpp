#include "Settings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The file may hold the remote-retrieval password: a new one is the owner's alone under any
// umask, and one that others could read becomes so when it is written.
TEST(SettingsTest, WrittenSettingsFileIsReadableByItsOwnerAlone)
{
    const mode_t savedMask = umask(022);
    std::filesystem::remove_all(SettingsFilePath());
    OpenSettings()->setValue("Setup/DefaultPassword", "123");
    EXPECT_EQ(ModeOf(SettingsFilePath()), 0600u);
    chmod(SettingsFilePath().c_str(), 0644);
    OpenSettings()->setValue("Setup/DefaultPassword", "456");
    EXPECT_EQ(ModeOf(SettingsFilePath()), 0600u);
    umask(savedMask);
    EXPECT_EQ(OpenSettings()->value("Setup/DefaultPassword").toString(), "456");
}

struct FaultCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* fault;
};

// The ports are named in the settings file: one that cannot be read must be named as the
// cause, not only the modem that is then not found.
TEST(SettingsTest, SettingsFileThatCannotBeReadIsToldApartFromAMissingOne)
{
    const FaultCase cases[] = {
        {"missing", [](const std::string&) {}, ""},
        {"readable", [](const std::string& path) { WriteBytes(path, "[Ports]\nCOM1=/dev/ttyS1\n"); }, ""},
        {"folder", [](const std::string& path) { std::filesystem::create_directories(path); }, "it is a folder"},
        {"binary junk", [](const std::string& path) { WriteBytes(path, std::string("\0\x01\xff[Ports\n\0=\0\n", 14)); },
         "it is no settings file of INI lines"},
    };
    for (const FaultCase& c : cases) {
        std::filesystem::remove_all(SettingsFilePath());
        std::filesystem::create_directories(std::filesystem::path(SettingsFilePath()).parent_path());
        c.make(SettingsFilePath());
        EXPECT_EQ(SettingsFileFault(), c.fault) << c.name;
    }
    std::filesystem::remove_all(SettingsFilePath());
}

} // namespace
