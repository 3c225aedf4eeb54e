/*
 * Checks RunListCommand over a CFaxLog. It writes one tab-separated line per record to the given
 * stream, and a header first only when that stream is a terminal. A log that cannot be read gives
 * exit status 1 and a message with its path and reason; a torn end lists the whole records and
 * warns.
 */
#include "ListCommand.h"
#include "LogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// This rewinds, reads everything and closes the file, so each stream can be read only once. The
// second run below opens new temporary files.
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

// Piped, the lines come alone, for scripts; on a terminal a header names the fields first.
TEST(ListCommandTest, PrintsOneTabSeparatedLinePerRecordWithIsoTimeMarkAndPathAndAHeaderOnATerminal)
{
    TempFolder folder;
    WriteLog(folder, 2, {1, 0});
    CFaxLog log;
    log.SetPath(folder.File("kelfax.dat"));
    const std::string lines = "1999-01-05 07:04:09\t+49 30 1000\tOK\t1\t03'07\"\tunread\t" + folder.File("fax 0.tif")
        + "\n1999-02-06 08:05:09\t+49 30 1001\tError 50\t2\t03'08\"\tread\t" + folder.File("fax 1.tif") + "\n";
    std::FILE* out = std::tmpfile();
    ASSERT_EQ(RunListCommand(log, out), 0);
    EXPECT_EQ(Contents(out), lines);

    int master = -1;
    int slave = -1;
    // A pseudo-terminal makes the output stream a terminal. Raw mode turns off output processing,
    // so newlines are not turned into "\r\n" and the bytes compare exactly.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw {};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    std::FILE* terminal = fdopen(slave, "w");
    ASSERT_EQ(RunListCommand(log, terminal), 0);
    // The slave is closed before the master is read, so the read loop ends once the written output
    // has been taken.
    std::fclose(terminal);
    std::string shown;
    char block[512];
    for (ssize_t length; (length = read(master, block, sizeof block)) > 0;)
        shown.append(block, static_cast<size_t>(length));
    close(master);
    EXPECT_EQ(shown, "Date & Time\tFax Number\tStatus\tPages\tDuration\tRead\tFile\n" + lines);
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
    // This is one whole record followed by four stray bytes. It gives one listed line, a warning,
    // and exit status 0.
    WriteBytes(folder.File("kelfax.dat"), RecordBytes(MakeRecord(0, "")) + "torn");
    out = std::tmpfile();
    messages = std::tmpfile();
    EXPECT_EQ(RunListCommand(log, out, messages), 0);
    const std::string listed = Contents(out);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1);
    EXPECT_NE(Contents(messages).find("warning"), std::string::npos);
}

} // namespace
