/*
 * Tests how a received fax gets its file name. ReservePartPath creates a private ".part" file in
 * the given folder, named from the day, hour, minute and second of the call. PublishFaxFile then
 * renames it to the final ".tif" name. When a name is already taken, a "-2", "-3" suffix is used
 * instead of overwriting. A path whose final name is too long is refused with ENAMETOOLONG.
 * IsFaxFileName and IsPartFileName recognise only names of this shape.
 */
#include "FaxFileName.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>

namespace {

// The month is left at zero because the names use only the day, hour, minute and second.
std::tm Time(int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = 126;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

TEST(FaxFileName, NamesTheFileByDayHourMinuteSecondOnceTheCallIsOver)
{
    TempFolder folder;
    // Day 11, 20:35:12 gives "11" "20" "35" "12", so the name is "11203512".
    const std::string part = ReservePartPath(folder.Path() + "/", Time(11, 20, 35, 12));
    EXPECT_EQ(part, folder.Path() + "/11203512.tif.part");
    EXPECT_EQ(PublishFaxFile(part), folder.Path() + "/11203512.tif");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"11203512.tif"});
    // Single-digit fields are zero-padded: 1, 2, 3, 4 give "01020304".
    EXPECT_EQ(ReservePartPath(folder.Path() + "/", Time(1, 2, 3, 4)), folder.Path() + "/01020304.tif.part");
}

// The temporary file is made private under any umask, and its name, like the fax file's, never
// replaces a file that exists (a fax of an earlier month, or another call's temporary file).
TEST(FaxFileName, ExistingFaxOfAnEarlierMonthIsNeverOverwritten)
{
    TempFolder folder;
    const std::string taken = folder.File("11203512.tif");
    WriteBytes(taken, "earlier fax");
    // With umask 022 a plain file would come out 0644, so the 0600 check below shows the mode is
    // set explicitly.
    const mode_t savedMask = umask(022);
    const std::string first = ReservePartPath(folder.Path() + "/", Time(11, 20, 35, 12));
    // The first reservation's ".part" file still exists, so the same second gets the "-2" name.
    const std::string second = ReservePartPath(folder.Path() + "/", Time(11, 20, 35, 12));
    umask(savedMask);
    EXPECT_EQ(first, folder.File("11203512.tif.part"));
    EXPECT_EQ(second, folder.File("11203512-2.tif.part"));
    struct stat status {};
    ASSERT_EQ(stat(first.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    WriteBytes(first, "first call");
    // "11203512.tif" is taken by the earlier fax, so publishing moves on to "-2", and the second
    // part file then gets "-3".
    EXPECT_EQ(PublishFaxFile(first), folder.File("11203512-2.tif"));
    EXPECT_EQ(PublishFaxFile(second), folder.File("11203512-3.tif"));
    EXPECT_EQ(ReadBytes(taken), "earlier fax");
    EXPECT_EQ(ReadBytes(folder.File("11203512-2.tif")), "first call");
}

TEST(FaxFileName, PathLongerThanTheRecordHoldsIsRefusedNotCut)
{
    TempFolder folder;
    // The folder name comes out at 250 characters, so the published name deep + "/11203512.tif"
    // would be 263.
    const std::string deep = folder.Path() + "/" + std::string(262 - folder.Path().size() - 13, 'd');
    std::filesystem::create_directory(deep);
    EXPECT_EQ(ReservePartPath(deep + "/", Time(11, 20, 35, 12)), ""); // 263 characters
    EXPECT_EQ(errno, ENAMETOOLONG);
    // One character shorter, the published name is 262 characters, the longest that is accepted.
    const std::string fitting = deep.substr(0, deep.size() - 1);
    std::filesystem::create_directory(fitting);
    const std::string part = ReservePartPath(fitting + "/", Time(11, 20, 35, 12));
    EXPECT_EQ(PublishFaxFile(part).size(), 262u);
}

// Only these names are the program's own: what an interrupted download left may go, nothing else.
TEST(FaxFileName, TellsTheProgramsOwnNamesApart)
{
    for (const char* name : {"11203512.tif", "01020304-2.tif", "31235959-999.tif"}) {
        EXPECT_TRUE(IsFaxFileName(name)) << name;
        EXPECT_TRUE(IsPartFileName(std::string(name) + ".part")) << name;
    }
    // Rejected are a wrong digit count, a non-digit, an uppercase extension, "-0", an empty
    // suffix, a doubled ".part", and foreign names.
    for (const char* name : {"kelfax.dat", "1120351.tif", "112035123.tif", "11203512.TIF", "11203512-0.tif",
                             "11203512-.tif", "1120351x.tif", "notes.tif", "11203512.tif.part.part",
                             "11203512.part", "kelA1B2C3.tmp"}) {
        EXPECT_FALSE(IsFaxFileName(name)) << name;
        EXPECT_FALSE(IsPartFileName(name)) << name;
    }
}

} // namespace
