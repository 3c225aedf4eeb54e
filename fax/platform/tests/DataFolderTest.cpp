#include "DataFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(DataFolderTest, IsTheFolderDataBesideTheProgram)
{
    TempFolder program;
    TempFolder fallback;
    const DataFolder beside = PrepareDataFolderIn(program.Path(), fallback.File("data"));
    EXPECT_EQ(beside.failure, "");
    EXPECT_EQ(beside.path, program.Path() + "/data/");
    EXPECT_TRUE(std::filesystem::is_directory(program.Path() + "/data"));
    const DataFolder again = PrepareDataFolderIn(program.Path() + "/", fallback.File("data"));
    EXPECT_EQ(again.failure, "");
    EXPECT_EQ(again.path, program.Path() + "/data/") << "an existing folder is used as it is";
}

// "data" cannot be made beside the program (here a file has the name, as good as a read-only
// folder for the superuser too): the fallback is made and used; without it, both are named.
TEST(DataFolderTest, FallsBackWhenTheProgramFolderCannotHoldItAndNamesBothWhenNeitherCan)
{
    TempFolder program;
    TempFolder fallback;
    WriteBytes(program.File("data"), "");
    const DataFolder fallen = PrepareDataFolderIn(program.Path(), fallback.File("Halvane/Pelorin/data"));
    EXPECT_EQ(fallen.failure, "");
    EXPECT_EQ(fallen.path, fallback.File("Halvane/Pelorin/data/"));

    WriteBytes(fallback.File("Halvane/Pelorin/data/kelfax.dat"), "");
    const DataFolder neither = PrepareDataFolderIn(program.Path(), fallback.File("Halvane/Pelorin/data/kelfax.dat/data"));
    const std::string& message = neither.failure;
    EXPECT_NE(message.find(program.File("data")), std::string::npos) << message;
    EXPECT_NE(message.find(fallback.File("Halvane/Pelorin/data/kelfax.dat/data")), std::string::npos) << message;
    EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
    EXPECT_EQ(neither.path, "");
}

} // namespace

namespace {

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(DataFolderTest, MadeFolderIsPrivateWhateverTheUmask)
{
    TempFolder program;
    TempFolder fallback;
    const mode_t savedMask = umask(022);
    const DataFolder beside = PrepareDataFolderIn(program.Path(), fallback.File("data"));
    WriteBytes(program.File("blocked"), "");
    const DataFolder fallen = PrepareDataFolderIn(program.File("blocked"), fallback.File("Halvane/Pelorin/data"));
    umask(savedMask);
    EXPECT_EQ(ModeOf(program.File("data")), 0700u) << beside.failure;
    EXPECT_EQ(fallen.path, fallback.File("Halvane/Pelorin/data/"));
    EXPECT_EQ(ModeOf(fallback.File("Halvane/Pelorin/data")), 0700u) << fallen.failure;
}

// The faxes stay where the log is: a folder beside the program that could be used now does not
// hide the log kept in the fallback, and of two logs the one beside the program wins.
TEST(DataFolderTest, FolderThatHoldsTheLogStaysTheDataFolder)
{
    TempFolder program;
    TempFolder fallback;
    std::filesystem::create_directories(fallback.File("data"));
    WriteBytes(fallback.File("data/kelfax.dat"), "");
    EXPECT_EQ(PrepareDataFolderIn(program.Path(), fallback.File("data")).path, fallback.File("data/"));
    EXPECT_FALSE(std::filesystem::exists(program.File("data"))) << "no second data folder is made";
    std::filesystem::create_directories(program.File("data"));
    WriteBytes(program.File("data/kelfax.dat"), "");
    EXPECT_EQ(PrepareDataFolderIn(program.Path(), fallback.File("data")).path, program.File("data/"));
}

struct RefusedFolder {
    const char* name;
    void (*make)(const std::string& data, const std::string& elsewhere);
    const char* reason;
};

// A link in the data folder's place, with or without a log behind it, or another user's
// folder is refused and named; the folder it leads to gets nothing.
TEST(DataFolderTest, LinkOrAnotherUsersFolderInTheDataFoldersPlaceIsRefusedAndNamed)
{
    const RefusedFolder cases[] = {
        {"link", [](const std::string& data, const std::string& elsewhere) {
             std::filesystem::create_directory_symlink(elsewhere, data);
         }, "it is a symbolic link"},
        {"link to a log", [](const std::string& data, const std::string& elsewhere) {
             WriteBytes(elsewhere + "/kelfax.dat", "");
             std::filesystem::create_directory_symlink(elsewhere, data);
         }, "it is a symbolic link"},
        {"another user's folder", [](const std::string& data, const std::string&) {
             std::filesystem::create_directory(data);
             WriteBytes(data + "/kelfax.dat", "");
             if (chown(data.c_str(), 65534, 65534) != 0)
                 return;
         }, "it belongs to another user"},
    };
    for (const RefusedFolder& c : cases) {
        if (geteuid() != 0 && std::string(c.name) == "another user's folder")
            continue; // only the superuser gives a folder away
        TempFolder program;
        TempFolder fallback;
        TempFolder elsewhere;
        c.make(program.File("data"), elsewhere.Path());
        const std::vector<std::string> before = elsewhere.Names();
        const DataFolder folder = PrepareDataFolderIn(program.Path(), fallback.File("data"));
        EXPECT_EQ(folder.path, "") << c.name;
        EXPECT_NE(folder.failure.find(program.File("data") + ": " + c.reason), std::string::npos) << folder.failure;
        EXPECT_EQ(elsewhere.Names(), before) << c.name;
        EXPECT_FALSE(std::filesystem::exists(fallback.File("data"))) << c.name;
    }
}

// A download first makes the folder private, never writable when its owner made it
// read-only, and refuses a link.
TEST(DataFolderTest, FolderReadiedForNewFilesIsPrivateAndNeverGivenWriteAccess)
{
    TempFolder program;
    TempFolder elsewhere;
    const std::string data = program.File("data");
    std::filesystem::create_directory(data);
    chmod(data.c_str(), 0755);
    EXPECT_EQ(MakeDataFolderWritable(data + "/"), "");
    EXPECT_EQ(ModeOf(data), 0700u);

    chmod(data.c_str(), 0555);
    const std::string reason = MakeDataFolderWritable(data + "/");
    EXPECT_EQ(ModeOf(data), 0500u);
    if (geteuid() != 0) {
        EXPECT_EQ(reason, "Permission denied");
    }

    std::filesystem::remove(data);
    std::filesystem::create_directory_symlink(elsewhere.Path(), data);
    chmod(elsewhere.Path().c_str(), 0755);
    EXPECT_EQ(MakeDataFolderWritable(data + "/"), "it is a symbolic link, which is not followed");
    EXPECT_EQ(ModeOf(elsewhere.Path()), 0755u) << "the link's folder is left as it was";
}

} // namespace
