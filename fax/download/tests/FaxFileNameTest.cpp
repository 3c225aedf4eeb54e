#include "FaxFileName.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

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

std::string Contents(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(FaxFileName, NamesTheFileByDayHourMinuteSecond)
{
    TempFolder folder;
    EXPECT_EQ(ReserveFaxPath(folder.Path() + "/", Time(11, 20, 35, 12)), folder.Path() + "/11203512.tif");
    EXPECT_EQ(ReserveFaxPath(folder.Path() + "/", Time(1, 2, 3, 4)), folder.Path() + "/01020304.tif");
}

TEST(FaxFileName, ExistingFaxOfAnEarlierMonthIsNeverOverwritten)
{
    TempFolder folder;
    const std::string taken = folder.Path() + "/11203512.tif";
    std::ofstream(taken) << "earlier fax";
    const std::string second = ReserveFaxPath(folder.Path() + "/", Time(11, 20, 35, 12));
    const std::string third = ReserveFaxPath(folder.Path() + "/", Time(11, 20, 35, 12));
    EXPECT_EQ(second, folder.Path() + "/11203512-2.tif");
    EXPECT_EQ(third, folder.Path() + "/11203512-3.tif");
    EXPECT_EQ(Contents(taken), "earlier fax");
}

TEST(FaxFileName, PathLongerThanTheRecordHoldsIsRefusedNotCut)
{
    TempFolder folder;
    const std::string deep = folder.Path() + "/" + std::string(262 - folder.Path().size() - 13, 'd');
    std::filesystem::create_directory(deep);
    EXPECT_EQ(ReserveFaxPath(deep + "/", Time(11, 20, 35, 12)), ""); // 263 characters
    const std::string fitting = deep.substr(0, deep.size() - 1);
    std::filesystem::create_directory(fitting);
    EXPECT_EQ(ReserveFaxPath(fitting + "/", Time(11, 20, 35, 12)).size(), 262u);
}

} // namespace
