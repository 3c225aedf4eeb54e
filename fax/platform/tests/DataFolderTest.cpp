#include "DataFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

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
