// The installation in the process: copying, permissions, the stop at a failed copy, menu
// command failures, and the message boxes answered on the offscreen platform.
#include "Installer.h"
#include "MenuFiles.h"
#include "ProgramGroups.h"
#include "SetupMessage.h"
#include "ViewerEntry.h"
#include "TempFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct Message {
    MessageKind kind;
    std::string text;
    bool operator==(const Message&) const = default;
};

void PrintTo(const Message& message, std::ostream* out)
{
    *out << (message.kind == MessageKind::Failure ? "failure " : "success ") << '"' << message.text << '"';
}

const Message kInstalled{MessageKind::Success, "Quenmar is successfully installed."};

mode_t Mode(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class InstallerTest : public ::testing::Test {
protected:
    TempFolder root;
    std::string media = root.File("media");
    std::string target = root.File("home/Pelorin");
    MenuFolders folders{QString::fromStdString(root.File("data")), QString::fromStdString(root.File("config"))};
    std::vector<Message> messages;

    // The medium: the three files, read-only as on a CD, with the programs executable.
    void SetUp() override
    {
        ASSERT_EQ(mkdir(media.c_str(), 0755), 0);
        PutOnMedium("fax", "fax program", 0555);
        PutOnMedium("pagora", "viewer program", 0555);
        PutOnMedium("liblumetra.so", "image library", 0444);
    }

    void PutOnMedium(const std::string& name, const std::string& bytes, mode_t mode)
    {
        const std::string path = media + "/" + name;
        chmod(path.c_str(), 0644);
        WriteBytes(path, bytes);
        chmod(path.c_str(), mode);
    }

    int Run(const ShowMessageFn& show)
    {
        ProgramGroups groups(folders.dataHome, folders.configHome);
        return Install(QString::fromStdString(media), QString::fromStdString(target), groups, show);
    }

    int Run()
    {
        return Run([this](MessageKind kind, const QString& text) { messages.push_back({kind, text.toStdString()}); });
    }
};

TEST_F(InstallerTest, CopiesTheFilesByteForByteAndMakesThemOwnerWritable)
{
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(messages, std::vector<Message>{kInstalled});

    const struct {
        const char* name;
        mode_t mode;
    } expected[] = {{"fax", 0755}, {"pagora", 0755}, {"liblumetra.so", 0644}};
    for (const auto& file : expected) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(ReadBytes(target + "/" + file.name), ReadBytes(media + "/" + file.name));
        EXPECT_EQ(Mode(target + "/" + file.name), file.mode);
    }
    EXPECT_EQ(EntryValue(folders.ItemEntry(), "Exec").toStdString(), target + "/fax");
}

// The file manager offers the installed viewer for fax pictures.
TEST_F(InstallerTest, WritesTheViewersDesktopEntryForFaxPictures)
{
    EXPECT_EQ(Run(), 0);
    const QString entry = ViewerEntryPath(folders.dataHome);
    EXPECT_EQ(EntryValue(entry, "Exec").toStdString(), "\"" + target + "/pagora\" %f");
    EXPECT_EQ(EntryValue(entry, "MimeType"), "image/tiff;image/x-pcx;image/vnd.zbrush.pcx;image/x-dcx;");
    EXPECT_EQ(EntryValue(entry, "Categories"), "Office;Viewer;");
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        EXPECT_EQ(ValidatorComplaints(entry), "");
}

TEST_F(InstallerTest, SecondRunReplacesReadOnlyFilesAndKeepsOneItem)
{
    ASSERT_EQ(Run(), 0);
    const std::string listing = folders.Listing();
    chmod((target + "/fax").c_str(), 0555);
    PutOnMedium("fax", "newer fax program", 0555);

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadBytes(target + "/fax"), "newer fax program");
    EXPECT_EQ(Mode(target + "/fax"), 0755u);
    EXPECT_EQ(folders.Listing(), listing);
    EXPECT_EQ(messages, std::vector<Message>(2, kInstalled));
}

TEST_F(InstallerTest, MissingFileStopsTheInstallationBeforeTheMenu)
{
    std::filesystem::remove(media + "/pagora");

    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(messages, (std::vector<Message>{{MessageKind::Failure, "Copy file " + media + "/pagora failed!"}}));
    EXPECT_EQ(ReadBytes(target + "/fax"), "fax program");
    EXPECT_FALSE(std::filesystem::exists(target + "/liblumetra.so"));
    EXPECT_EQ(folders.Listing(), ";;;;");
}

TEST_F(InstallerTest, FailedMenuCommandIsReportedAndTheInstallationGoesOn)
{
    const struct {
        const char* blocked;
        std::vector<Message> messages;
    } cases[] = {
        {"data/applications",
         {{MessageKind::Failure, "AddItem() failed!"},
          {MessageKind::Failure, "The viewer's desktop entry could not be written."},
          kInstalled}},
        {"config/menus",
         {{MessageKind::Failure, "CreateGroup() failed!"},
          {MessageKind::Failure, "ShowGroup() failed"},
          {MessageKind::Failure, "AddItem() failed!"},
          kInstalled}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        std::filesystem::remove_all(root.File("data"));
        std::filesystem::remove_all(root.File("config"));
        std::filesystem::create_directories(std::filesystem::path(root.File(c.blocked)).parent_path());
        WriteBytes(root.File(c.blocked), "not a folder");
        messages.clear();

        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(messages, c.messages);
    }
}

// Answers each message box that opens with OK and notes its caption, icon and text.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] { AnswerOpenBox(); });
        timer.start(10);
    }

    std::vector<std::string> seen;

private:
    void AnswerOpenBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        const QList<QAbstractButton*> buttons = box->buttons();
        seen.push_back(box->windowTitle().toStdString() + " | "
                       + (box->icon() == QMessageBox::Warning ? "warning" : "information") + " | "
                       + box->text().toStdString() + " | " + std::to_string(buttons.size()) + " button");
        box->button(QMessageBox::Ok)->click();
    }

    QTimer timer;
};

TEST_F(InstallerTest, MessageBoxesAreCaptionedAndAnsweredWithOk)
{
    BoxAnswerer answerer;
    EXPECT_EQ(Run(ShowSetupMessage), 0);
    std::filesystem::remove(media + "/pagora");
    EXPECT_EQ(Run(ShowSetupMessage), 1);

    EXPECT_EQ(answerer.seen, (std::vector<std::string>{
                                 "Quenmar Installation | information | Quenmar is successfully installed. | 1 button",
                                 "Quenmar Installation | warning | Copy file " + media + "/pagora failed! | 1 button",
                             }));
}

} // namespace
