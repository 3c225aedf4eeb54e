// Deleting several faxes at once and putting them back: the files go through the home trash,
// which is made when missing, and the records return to their places.
#include "FaxLog.h"
#include "LogFixture.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class DeleteFaxesTest : public ::testing::Test {
protected:
    DeleteFaxesTest()
    {
        std::filesystem::remove_all(HomeTrash());
        log.SetPath(folder.File("kelfax.dat"));
    }

    std::string Fax(int i) const { return folder.File("fax " + std::to_string(i) + ".tif"); }
    bool Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

    // The entries for records `numbers` as the log holds them now.
    std::vector<DeletedFax> Faxes(const std::vector<int>& numbers)
    {
        std::vector<DeletedFax> faxes;
        for (int n : numbers) {
            DeletedFax fax;
            fax.n = n;
            EXPECT_EQ(log.ReadRecord(n, &fax.record), 1);
            faxes.push_back(fax);
        }
        return faxes;
    }

    TempFolder folder;
    CFaxLog log;
};

TEST_F(DeleteFaxesTest, HomeWithoutTrashGetsOneAndUndoPutsFilesAndRecordsBackInPlace)
{
    const std::string before = WriteLog(folder, 5);
    std::vector<DeletedFax> faxes = Faxes({3, 1});
    ASSERT_EQ(log.DeleteFaxes(faxes), 1);
    for (const char* sub : {"", "/files", "/info"}) {
        struct stat status {};
        ASSERT_EQ(stat((HomeTrash() + sub).c_str(), &status), 0) << sub;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << sub;
    }
    EXPECT_EQ(ReadBytes(log.Path()), before.substr(0, 324) + before.substr(2 * 324, 324) + before.substr(4 * 324));
    EXPECT_FALSE(Exists(Fax(1)) || Exists(Fax(3)));
    EXPECT_EQ(ReadBytes(HomeTrash() + "/files/fax 1.tif"), "II*");
    const std::string info = ReadBytes(HomeTrash() + "/info/fax 1.tif.trashinfo");
    EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + QByteArray::fromStdString(Fax(1)).toPercentEncoding("/").toStdString()
                                 + "\nDeletionDate="))
        << info;
    EXPECT_NE(info.find("fax%201.tif"), std::string::npos);

    ASSERT_EQ(log.RestoreFaxes(faxes), 1);
    EXPECT_EQ(ReadBytes(log.Path()), before);
    EXPECT_TRUE(Exists(Fax(1)) && Exists(Fax(3)));
    EXPECT_TRUE(std::filesystem::is_empty(HomeTrash() + "/files"));
    EXPECT_TRUE(std::filesystem::is_empty(HomeTrash() + "/info"));
}

TEST_F(DeleteFaxesTest, NameTakenInTheTrashGetsANumberAndARecordWithoutFileGoesToo)
{
    WriteLog(folder, 3);
    std::filesystem::create_directories(HomeTrash() + "/files");
    WriteBytes(HomeTrash() + "/files/fax 0.tif", "older");
    unlink(Fax(2).c_str());
    std::vector<DeletedFax> faxes = Faxes({0, 2});
    ASSERT_EQ(log.DeleteFaxes(faxes), 1);
    EXPECT_EQ(faxes[0].file.name, "fax 0.2.tif");
    EXPECT_EQ(faxes[1].file.name, "");
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_EQ(ReadBytes(HomeTrash() + "/files/fax 0.tif"), "older");
    ASSERT_EQ(log.RestoreFaxes(faxes), 1);
    EXPECT_EQ(log.GetCount(), 3);
    EXPECT_EQ(ReadBytes(Fax(0)), "II*");
}

// A file that cannot go to the trash keeps its fax: file and record stay, and the reason is told.
TEST_F(DeleteFaxesTest, FaxWhoseFileCannotBeTrashedIsNotDeleted)
{
    const std::string before = WriteLog(folder, 2);
    std::filesystem::create_directories(std::filesystem::path(HomeTrash()).parent_path());
    WriteBytes(HomeTrash(), "a file where the trash folder belongs");
    std::vector<DeletedFax> faxes = Faxes({0, 1});
    ASSERT_EQ(log.DeleteFaxes(faxes), 1);
    EXPECT_EQ(faxes[0].error, ENOTDIR);
    EXPECT_EQ(faxes[1].error, ENOTDIR);
    EXPECT_EQ(ReadBytes(log.Path()), before);
    EXPECT_TRUE(Exists(Fax(0)) && Exists(Fax(1)));
    EXPECT_EQ(TrashErrorText(EXDEV), "the trash " + HomeTrash() + " is on another file system");
}

// Undo refuses as a whole when a file has left the trash; the other stays deleted, in the trash.
TEST_F(DeleteFaxesTest, UndoRefusesWhenATrashedFileIsGoneOrItsPlaceIsTaken)
{
    WriteLog(folder, 3);
    std::vector<DeletedFax> faxes = Faxes({0, 1});
    ASSERT_EQ(log.DeleteFaxes(faxes), 1);
    const std::string after = ReadBytes(log.Path());
    std::filesystem::remove(HomeTrash() + "/files/fax 1.tif");
    EXPECT_EQ(log.RestoreFaxes(faxes), 0);
    EXPECT_EQ(faxes[0].error, 0);
    EXPECT_EQ(faxes[1].error, ENOENT);
    EXPECT_EQ(ReadBytes(log.Path()), after);
    EXPECT_FALSE(Exists(Fax(0)));
    EXPECT_TRUE(Exists(HomeTrash() + "/files/fax 0.tif"));

    faxes.pop_back();
    WriteBytes(Fax(0), "a new file");
    EXPECT_EQ(log.RestoreFaxes(faxes), 0);
    EXPECT_EQ(faxes[0].error, EEXIST);
    EXPECT_EQ(ReadBytes(Fax(0)), "a new file");
}

// A record that is another fax now, or a log that cannot be rewritten: nothing changes and every
// file stays where it was.
TEST_F(DeleteFaxesTest, StaleRecordOrFailedRewriteChangesNothing)
{
    const std::string before = WriteLog(folder, 3);
    std::vector<DeletedFax> faxes = Faxes({1, 2});
    faxes[1].record = MakeRecord(7, Fax(7));
    EXPECT_EQ(log.DeleteFaxes(faxes), 0);
    EXPECT_EQ(log.Error(), ESTALE);

    faxes = Faxes({1});
    rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 324;
    setrlimit(RLIMIT_FSIZE, &limited);
    const int result = log.DeleteFaxes(faxes);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes(log.Path()), before);
    EXPECT_TRUE(Exists(Fax(1)));
    EXPECT_TRUE(std::filesystem::is_empty(HomeTrash() + "/files"));
}

} // namespace
