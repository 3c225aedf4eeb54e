#include "ListCommand.h"
#include "LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

TEST(ListCommandTest, PrintsOneTabSeparatedLinePerRecordWithItsUnreadMark)
{
    TempFolder folder;
    WriteLog(folder, 2, {1, 0});
    CFaxLog log;
    log.SetPath(folder.File("kelfax.dat"));
    std::FILE* out = std::tmpfile();
    ASSERT_EQ(RunListCommand(log, out), 0);
    std::rewind(out);
    char text[512] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(text, length), "01/05/1999  07:04\t+49 30 1000\tOK\t1\t03'07\"\tunread\n"
                                         "02/06/1999  08:05\t+49 30 1001\tError 50\t2\t03'08\"\tread\n");
}

std::string Contents(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char block[512];
    for (size_t length; (length = std::fread(block, 1, sizeof block, file)) > 0;)
        text.append(block, length);
    std::fclose(file);
    return text;
}

// An unusable log is an error with the log's path and reason, not an empty list.
TEST(ListCommandTest, LogThatCannotBeReadIsAnErrorAndATornEndAWarning)
{
    TempFolder folder;
    CFaxLog log;
    log.SetPath(folder.File("kelfax.dat"));
    std::filesystem::create_directory(folder.File("kelfax.dat"));
    std::FILE* out = std::tmpfile();
    std::FILE* messages = std::tmpfile();
    EXPECT_EQ(RunListCommand(log, out, messages), 1);
    EXPECT_EQ(Contents(out), "");
    EXPECT_EQ(Contents(messages), "fax: cannot read the fax log " + folder.File("kelfax.dat") + ": Is a directory\n");

    std::filesystem::remove(folder.File("kelfax.dat"));
    WriteBytes(folder.File("kelfax.dat"), RecordBytes(MakeRecord(0, "")) + "torn");
    out = std::tmpfile();
    messages = std::tmpfile();
    EXPECT_EQ(RunListCommand(log, out, messages), 0);
    const std::string listed = Contents(out);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1);
    EXPECT_NE(Contents(messages).find("warning"), std::string::npos);
}

} // namespace
