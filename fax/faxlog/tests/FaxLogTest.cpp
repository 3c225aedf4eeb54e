/*
 * Tests CFaxLog against a real log file in a temporary folder. The cases cover the fixed 324-byte
 * record layout; reading a missing, torn, read-only, linked, locked or folder log; deleting
 * records together with their fax files; the log's file mode; and what a failed or killed write
 * leaves behind. Logs are made with the LogFixture helpers, and most checks compare the file's
 * bytes with slices of what was written, so they rest on byte offsets as well as on the reading
 * code.
 */
#include "FaxLog.h"
#include "LogFixture.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FaxLogTest : public ::testing::Test {
protected:
    // Each test gets its own TempFolder, with the log at kelfax.dat inside it.
    FaxLogTest() { log.SetPath(LogPath()); }

    std::string LogPath() const { return folder.File("kelfax.dat"); }
    // The deletion tests expect record i written by WriteLog to name this file.
    std::string Fax(int i) const { return folder.File("fax " + std::to_string(i) + ".tif"); }
    bool Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }
    // Any name ending in ".tmp" counts as the leftover of a rewrite.
    bool HasTemporaryFile() const
    {
        const auto names = folder.Names();
        return std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".tmp"); });
    }

    TempFolder folder;
    CFaxLog log;
};

// Reading never makes the log: a missing log holds nothing and stays missing.
TEST_F(FaxLogTest, MissingLogCountsNothingAndIsNotCreatedByReading)
{
    EXPECT_EQ(log.GetCount(), 0);
    FaxRecord record {};
    EXPECT_EQ(log.ReadRecord(0, &record), 0);
    EXPECT_FALSE(Exists(LogPath()));
}

TEST_F(FaxLogTest, TornRecordAtTheEndIsNeitherCountedNorKeptByADeletion)
{
    // One whole record and one stray byte count as 1. Deleting that record empties the file, so
    // the stray byte goes too.
    WriteBytes(LogPath(), RecordBytes(MakeRecord(0, "")) + "x");
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_EQ(DeleteOne(log, 0), 1);
    EXPECT_EQ(ReadBytes(LogPath()).size(), 0u);
}

TEST_F(FaxLogTest, AppendAfterATornRecordStaysOnTheRecordGrid)
{
    // With two stray bytes, the appended record must still read back as record 1 at offset 324.
    WriteBytes(LogPath(), RecordBytes(MakeRecord(0, "")) + "xy");
    ASSERT_EQ(log.AppendRecord(MakeRecord(1, "")), 1);
    FaxRecord read {};
    ASSERT_EQ(log.ReadRecord(1, &read), 1);
    EXPECT_EQ(RecordBytes(read), RecordBytes(MakeRecord(1, "")));
    EXPECT_EQ(log.GetCount(), 2);
}

TEST_F(FaxLogTest, ReadBeyondTheEndFailsAndLeavesTheBufferAlone)
{
    WriteLog(folder, 2);
    // The buffer is filled beforehand so that a failed read can be seen to leave it untouched.
    FaxRecord buffer = MakeRecord(7, "kept");
    EXPECT_EQ(log.ReadRecord(2, &buffer), 0);
    EXPECT_EQ(log.ReadRecord(-1, &buffer), 0);
    EXPECT_EQ(RecordBytes(buffer), RecordBytes(MakeRecord(7, "kept")));
}

TEST_F(FaxLogTest, LogThatCannotBeWrittenCountsNothing)
{
    // The superuser ignores mode bits, so the read-only log would be writable.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes read-only files";
    WriteLog(folder, 2);
    chmod(LogPath().c_str(), 0444);
    // A log that cannot be opened for writing counts as empty, yet a single record can still be
    // read from it.
    EXPECT_EQ(log.GetCount(), 0);
    FaxRecord read {};
    EXPECT_EQ(log.ReadRecord(1, &read), 1);
}

TEST_F(FaxLogTest, ClearingUnreadChangesExactlyItsFourBytes)
{
    const std::string before = WriteLog(folder, 3);
    FaxRecord record {};
    ASSERT_EQ(log.ReadRecord(1, &record), 1);
    record.unread = 0;
    ASSERT_EQ(log.WriteRecord(1, record), 1);
    std::string expected = before;
    // Record 1 starts at byte 324 and its unread field at byte 36 within it, so only bytes 360 to
    // 363 change.
    std::fill_n(expected.begin() + 324 + 36, 4, '\0');
    EXPECT_EQ(ReadBytes(LogPath()), expected);
}

TEST_F(FaxLogTest, TextFieldsKeepTheirPlacesAndRefuseWhatDoesNotFit)
{
    FaxRecord record = MakeRecord(0, "");
    // faxNumber takes 20 characters and a terminator; filePath takes 262 characters ("/" plus 261)
    // and a terminator. Anything longer is refused.
    ASSERT_TRUE(SetRecordText(record.faxNumber, std::string(20, '7')));
    EXPECT_FALSE(SetRecordText(record.faxNumber, std::string(21, '8')));
    ASSERT_TRUE(SetRecordText(record.filePath, "/" + std::string(261, 'p')));
    EXPECT_FALSE(SetRecordText(record.filePath, "/" + std::string(262, 'q')));
    ASSERT_EQ(log.AppendRecord(record), 1);
    const std::string bytes = ReadBytes(LogPath());
    ASSERT_EQ(bytes.size(), 324u);
    // faxNumber sits at bytes 40 to 60, and filePath at 61 to 323, which ends the 324-byte record.
    EXPECT_EQ(bytes.substr(40, 20), std::string(20, '7'));
    EXPECT_EQ(bytes[60], '\0');
    EXPECT_EQ(bytes.substr(61, 262), "/" + std::string(261, 'p'));
    EXPECT_EQ(bytes[323], '\0');
}

struct DeleteCase {
    const char* name;
    int records;
    int deleted;
    std::vector<int> kept;
    // kept lists the original indices whose bytes must remain, in order.
    int result = 1; // 0: no such record, nothing changes
};

class FaxLogDeleteTest : public FaxLogTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(FaxLogDeleteTest, RemovesExactlyTheRecordAndItsFaxFile)
{
    const DeleteCase& c = GetParam();
    const std::string before = WriteLog(folder, c.records);
    EXPECT_EQ(DeleteOne(log, c.deleted), c.result);
    std::string expected;
    for (int i : c.kept)
        expected += before.substr(static_cast<size_t>(i) * 324, 324);
    EXPECT_EQ(ReadBytes(LogPath()), expected);
    for (int i = 0; i < c.records; ++i)
        EXPECT_EQ(Exists(Fax(i)), i != c.deleted) << "fax file " << i;
    EXPECT_FALSE(HasTemporaryFile());
}

INSTANTIATE_TEST_SUITE_P(Cases, FaxLogDeleteTest,
                         ::testing::Values(DeleteCase {"OnlyRecord", 1, 0, {}}, DeleteCase {"Middle", 3, 1, {0, 2}},
                                           DeleteCase {"Last", 3, 2, {0, 1}},
                                           DeleteCase {"BeyondTheEnd", 2, 5, {0, 1}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaxLogTest, RecordWhoseFaxFileIsGoneIsRemovedAllTheSame)
{
    WriteLog(folder, 2);
    unlink(Fax(0).c_str());
    // A missing fax file does not stop the record from being deleted.
    EXPECT_EQ(DeleteOne(log, 0), 1);
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_TRUE(Exists(Fax(1)));
}

// The log tells who sent which fax when: whatever writes it leaves it its owner's alone,
// under any umask.
TEST_F(FaxLogTest, WrittenLogIsReadableByItsOwnerAlone)
{
    const auto mode = [this] {
        struct stat status {};
        // The mask keeps the setuid, setgid and sticky bits as well; a missing log gives 0.
        return stat(LogPath().c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    };
    // Under umask 022 a plain create would give 0644, so 0600 has to come from the log code
    // itself.
    const mode_t savedMask = umask(022);
    ASSERT_EQ(log.AppendRecord(MakeRecord(0, "")), 1);
    EXPECT_EQ(mode(), 0600u) << "a new log";
    // The unary + turns each captureless lambda into a function pointer, so the list has a single
    // element type.
    for (const auto& write : {+[](CFaxLog& log) { return log.AppendRecord(MakeRecord(1, "")); },
                              +[](CFaxLog& log) { return log.WriteRecord(0, MakeRecord(0, "")); },
                              +[](CFaxLog& log) { return DeleteOne(log, 1); }}) {
        // The mode is loosened before each write, so each kind of write has to tighten it again.
        chmod(LogPath().c_str(), 0644);
        ASSERT_EQ(write(log), 1);
        EXPECT_EQ(mode(), 0600u) << "a log that others could read";
    }
    umask(savedMask);
}

struct LinkedLog {
    const char* name;
    bool targetExists;
};

// A log that is a symbolic link is refused by every operation: the file it leads to (a text of
// the user's, or nothing) stays as it was.
TEST_F(FaxLogTest, LogThatIsASymbolicLinkIsRefusedAndItsTargetLeftAlone)
{
    TempFolder elsewhere;
    const std::string target = elsewhere.File("notes.txt");
    for (const LinkedLog c : {LinkedLog{"link to a file", true}, LinkedLog{"dangling link", false}}) {
        std::filesystem::remove(LogPath());
        std::filesystem::remove(target);
        if (c.targetExists)
            WriteBytes(target, "the user's own text");
        // The log's own path becomes the link, pointing into another folder.
        std::filesystem::create_symlink(target, LogPath());
        FaxRecord record = MakeRecord(0, "");
        LogContents contents;
        EXPECT_FALSE(log.ReadAll(contents)) << c.name;
        EXPECT_EQ(log.Error(), ELOOP) << c.name;
        EXPECT_EQ(LogErrorText(log.Error()), "it is a symbolic link, which is not followed");
        EXPECT_EQ(log.AppendRecord(record), 0) << c.name;
        EXPECT_EQ(log.WriteRecord(0, record), 0) << c.name;
        EXPECT_EQ(log.ReadRecord(0, &record), 0) << c.name;
        EXPECT_EQ(log.GetCount(), 0) << c.name;
        EXPECT_EQ(DeleteOne(log, 0), 0) << c.name;
        // For the dangling link, the target must still not exist afterwards.
        EXPECT_EQ(Exists(target), c.targetExists) << c.name;
        EXPECT_EQ(ReadBytes(target), c.targetExists ? "the user's own text" : "") << c.name;
        EXPECT_TRUE(std::filesystem::is_symlink(LogPath())) << c.name;
    }
}

TEST_F(FaxLogTest, LogHeldByAnotherOpenerRefusesEveryOperation)
{
    const std::string before = WriteLog(folder, 2);
    // A short lock wait keeps the refused operations from holding up the test.
    log.SetLockWait(50);
    const int holder = open(LogPath().c_str(), O_RDONLY);
    // flock on a separate open file description conflicts with the log's lock even within this
    // process.
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    FaxRecord record = MakeRecord(9, "");
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_EQ(log.Error(), EWOULDBLOCK);
    EXPECT_EQ(log.ReadRecord(0, &record), 0);
    EXPECT_EQ(log.WriteRecord(0, record), 0);
    EXPECT_EQ(log.AppendRecord(record), 0);
    EXPECT_EQ(DeleteOne(log, 0), 0);
    close(holder);
    EXPECT_EQ(ReadBytes(LogPath()), before);
    EXPECT_TRUE(Exists(Fax(0)));
    // Closing the holder's descriptor releases its lock, so the log reads normally again.
    EXPECT_EQ(log.GetCount(), 2);
}

TEST_F(FaxLogTest, LogBusyForAMomentIsWaitedForNotReadAsEmpty)
{
    WriteLog(folder, 2);
    const int holder = open(LogPath().c_str(), O_RDONLY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    // The holder lets go after 200 ms, and ReadAll has to wait that long instead of reporting an
    // empty log.
    std::thread releaser([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        close(holder);
    });
    LogContents contents;
    EXPECT_TRUE(log.ReadAll(contents));
    releaser.join();
    EXPECT_EQ(contents.records.size(), 2u);
}

struct UnreadableLog {
    const char* name;
    void (*make)(const std::string& logPath);
    int error;
};

// The log as `fax list` may find it: each must be told apart from an empty log.
TEST_F(FaxLogTest, ReadingAllFailsOnAFolderALinkOrAHeldLogAndAMissingLogIsEmpty)
{
    const UnreadableLog cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, EISDIR},
        {"dangling link", [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); }, ELOOP},
        {"held", [](const std::string& path) { WriteBytes(path, ""); }, EWOULDBLOCK},
    };
    log.SetLockWait(50);
    for (const UnreadableLog& c : cases) {
        std::filesystem::remove_all(LogPath());
        c.make(LogPath());
        // For the dangling link this open fails and holder is -1, so it is closed only when valid.
        const int holder = open(LogPath().c_str(), O_RDONLY);
        if (c.error == EWOULDBLOCK) {
            ASSERT_EQ(flock(holder, LOCK_EX), 0);
        }
        LogContents contents;
        EXPECT_FALSE(log.ReadAll(contents)) << c.name;
        EXPECT_EQ(log.Error(), c.error) << c.name;
        if (holder >= 0)
            close(holder);
        // Following the link would create its target, so the target must not exist.
        EXPECT_FALSE(Exists(LogPath() + ".gone")) << "reading creates nothing";
    }
    std::filesystem::remove_all(LogPath());
    LogContents contents;
    EXPECT_TRUE(log.ReadAll(contents));
    EXPECT_TRUE(contents.records.empty());
    // Three stray bytes after one whole record: the record is read and the bytes are reported.
    WriteBytes(LogPath(), RecordBytes(MakeRecord(0, "")) + "xyz");
    EXPECT_TRUE(log.ReadAll(contents));
    EXPECT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(contents.strayBytes, 3);
}

// A record names a file outside the log's folder, directly or through a link in the folder:
// the record goes, the file stays.
TEST_F(FaxLogTest, DeletionRemovesNoFileOutsideTheLogsFolder)
{
    TempFolder elsewhere;
    const std::string victim = elsewhere.File("victim.txt");
    WriteBytes(victim, "keep me");
    std::filesystem::create_symlink(victim, folder.File("link.tif"));
    // Three ways out of the folder: an absolute path elsewhere, a link inside the folder, and a
    // path climbing out with "..".
    WriteBytes(LogPath(), RecordBytes(MakeRecord(0, victim)) + RecordBytes(MakeRecord(1, folder.File("link.tif")))
                   + RecordBytes(MakeRecord(2, folder.File("../" + std::filesystem::path(elsewhere.Path()).filename().string() + "/victim.txt"))));
    // Each deletion moves the next record to index 0.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(DeleteOne(log, 0), 1);
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_EQ(ReadBytes(victim), "keep me");
}

TEST_F(FaxLogTest, DeletedFaxGoesToTheDesktopsTrashWhenThereIsOne)
{
    TempFolder dataHome;
    // XDG_DATA_HOME is saved and put back, so HomeTrash points here only for this test.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome.Path()));
    std::filesystem::create_directories(dataHome.File("Trash/files"));
    std::filesystem::create_directories(dataHome.File("Trash/info"));
    WriteLog(folder, 2);
    ASSERT_EQ(DeleteOne(log, 1), 1);
    EXPECT_FALSE(Exists(Fax(1)));
    EXPECT_EQ(ReadBytes(dataHome.File("Trash/files/fax 1.tif")), "II*");
    EXPECT_TRUE(Exists(dataHome.File("Trash/info/fax 1.tif.trashinfo")));
    if (saved.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

// A file size limit makes writing the new log fail the way a full disk would.
TEST_F(FaxLogTest, FailedRewriteKeepsLogAndFaxFileAndLeavesNoTemporaryFile)
{
    const std::string before = WriteLog(folder, 3);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Two records make a 648-byte log, over the 324-byte limit. SIGXFSZ is ignored so the write
    // fails with EFBIG instead of killing the process.
    limited.rlim_cur = 324;
    setrlimit(RLIMIT_FSIZE, &limited);
    const int result = DeleteOne(log, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(LogPath()), before);
    EXPECT_TRUE(Exists(Fax(0)));
    EXPECT_FALSE(HasTemporaryFile());
    // With the limit lifted, the same deletion succeeds.
    EXPECT_EQ(DeleteOne(log, 0), 1) << "the next operation works normally";
}

// A disk that fills up while a record is appended leaves no torn record behind.
TEST_F(FaxLogTest, FailedAppendLeavesTheLogAsItWas)
{
    const std::string before = WriteLog(folder, 2);
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only 100 bytes fit past the end, fewer than one 324-byte record; the log must not keep a
    // partial record.
    limited.rlim_cur = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &limited);
    const int result = log.AppendRecord(MakeRecord(5, ""));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(log.Error(), EFBIG);
    EXPECT_TRUE(ReadBytes(LogPath()) == before);
}

// Deletions are killed at ever later moments; the log must always be whole records, and
// always the records that a finished number of deletions leave.
TEST_F(FaxLogTest, DeletionKilledAtAnyMomentLeavesAWholeLog)
{
    constexpr int kRecords = 40;
    const std::string original = WriteLog(folder, kRecords);
    for (int round = 0; round < 25; ++round) {
        WriteBytes(LogPath(), original);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < kRecords; ++i)
                DeleteOne(log, 0);
            _exit(0);
        }
        // The kill comes 97 µs later in each round, from at once up to about 2.3 ms.
        usleep(static_cast<useconds_t>(round * 97));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string bytes = ReadBytes(LogPath());
        ASSERT_EQ(bytes.size() % 324, 0u) << "round " << round;
        // Every deletion removes record 0, so whatever survives must be the tail of the original
        // log.
        EXPECT_EQ(bytes, original.substr(original.size() - bytes.size())) << "round " << round;
    }
}

} // namespace
