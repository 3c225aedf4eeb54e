// The installation and the uninstallation in the process: copying, permissions, the entries
// made from the programs' own, a failed copy that leaves the earlier installation whole, menu
// command failures, the report of the files changed, and the message boxes answered on the
// offscreen platform.
#include "DesktopEntry.h"
#include "Installer.h"
#include "MenuFiles.h"
#include "ProgramGroups.h"
#include "SetupMessage.h"
#include "TempFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <sys/stat.h>

namespace {

// A defaulted == lets whole vectors of messages be compared with EXPECT_EQ.
struct Message {
    MessageKind kind;
    std::string text;
    bool operator==(const Message&) const = default;
};

// googletest finds this PrintTo by argument-dependent lookup and uses it to print messages in a
// failed comparison.
void PrintTo(const Message& message, std::ostream* out)
{
    *out << (message.kind == MessageKind::Failure ? "failure " : "success ") << '"' << message.text << '"';
}

// Spelled out rather than taken from SetupStrings.h, so that a change to the texts shows up as a
// failure.
const Message kInstalled{MessageKind::Success, "Quenmar is successfully installed."};
const Message kUninstalled{MessageKind::Success, "Quenmar is successfully uninstalled."};

mode_t Mode(const std::string& path)
{
    struct stat status {};
    // Keeps the permission bits, including setuid, setgid and sticky, and drops the file type. A
    // failed stat gives 0, so a missing file fails a mode check instead of aborting the test.
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The messages with only their first lines, the lists of changed files left out.
std::vector<Message> Heads(const std::vector<Message>& messages)
{
    std::vector<Message> heads;
    for (const Message& message : messages)
        heads.push_back({message.kind, message.text.substr(0, message.text.find('\n'))});
    return heads;
}

// The lines of a message after its first paragraph: the files it reports.
std::vector<std::string> ReportedChanges(const Message& message)
{
    std::vector<std::string> lines;
    const size_t list = message.text.find("\n\n");
    // WithChanges leaves out the blank line and the list when nothing changed, so such a message
    // gives an empty list.
    if (list == std::string::npos)
        return lines;
    std::istringstream rest(message.text.substr(list + 2));
    for (std::string line; std::getline(rest, line);)
        lines.push_back(line);
    return lines;
}

class InstallerTest : public ::testing::Test {
protected:
    TempFolder root;
    // Members are initialized in declaration order, so root must stay declared first, because
    // these paths are built from it.
    std::string media = root.File("media");
    std::string target = root.File("home/Pelorin");
    // These homes are handed to ProgramGroups directly in place of the user's real XDG folders.
    MenuFolders folders{QString::fromStdString(root.File("home/data")), QString::fromStdString(root.File("home/config"))};
    std::vector<Message> messages;

    // The medium: the three files, read-only as on a CD, with the programs executable; and a
    // home with its data and configuration folders, as a desktop session leaves them.
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body.
        ASSERT_EQ(mkdir(media.c_str(), 0755), 0);
        PutOnMedium("fax", "fax program", 0555);
        PutOnMedium("pagora", "viewer program", 0555);
        PutOnMedium("liblumetra.so", "image library", 0444);
        // Both homes exist before setup runs because Remove stops below them. This lets the
        // uninstall test compare the home tree from before installing with the one after
        // uninstalling.
        std::filesystem::create_directories(folders.dataHome.toStdString());
        std::filesystem::create_directories(folders.configHome.toStdString());
    }

    // Starts again with a fresh medium and home.
    void Fresh()
    {
        // The target lies under the home, so this also drops any earlier installation.
        std::filesystem::remove_all(media);
        std::filesystem::remove_all(Home());
        SetUp();
    }

    void PutOnMedium(const std::string& name, const std::string& bytes, mode_t mode)
    {
        const std::string path = media + "/" + name;
        // Makes an existing read-only file writable before rewriting it. On the first call the
        // file is not there yet, and the ignored chmod result does no harm.
        chmod(path.c_str(), 0644);
        WriteBytes(path, bytes);
        // The final mode is set only after writing, so a read-only mode such as 0444 cannot block
        // the write.
        chmod(path.c_str(), mode);
    }

    ShowMessageFn Collect()
    {
        // Records each message instead of showing it, so no test waits for a box to be answered.
        return [this](MessageKind kind, const QString& text) { messages.push_back({kind, text.toStdString()}); };
    }

    int Run(const ShowMessageFn& show)
    {
        // A fresh ProgramGroups per run means no current group carries over, just as between two
        // runs of setup.
        ProgramGroups groups(folders.dataHome, folders.configHome);
        return Install(QString::fromStdString(media), QString::fromStdString(target), groups, show);
    }
    int Run() { return Run(Collect()); }

    int RunUninstall()
    {
        ProgramGroups groups(folders.dataHome, folders.configHome);
        return Uninstall(QString::fromStdString(target), groups, Collect());
    }

    std::string Home() const { return root.File("home"); }
};

TEST_F(InstallerTest, CopiesTheFilesByteForByteAndMakesThemOwnerWritable)
{
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Heads(messages), std::vector<Message>{kInstalled});

    // Copies get the medium's mode with owner read and write added: 0555 | 0600 gives 0755, and
    // 0444 | 0600 gives 0644.
    const struct {
        const char* name;
        mode_t mode;
    } expected[] = {{"fax", 0755}, {"pagora", 0755}, {"liblumetra.so", 0644}};
    for (const auto& file : expected) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(ReadBytes(target + "/" + file.name), ReadBytes(media + "/" + file.name));
        EXPECT_EQ(Mode(target + "/" + file.name), file.mode);
    }
    // Hidden entries are listed too, because CopyToTemporary's temporary names start with a dot.
    EXPECT_EQ(QDir(QString::fromStdString(target)).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(' '),
              "fax liblumetra.so pagora")
        << "no temporary copy is left";
}

// The closing message names every file written, in the order of writing.
TEST_F(InstallerTest, ReportsEveryFileWritten)
{
    ASSERT_EQ(Run(), 0);
    const std::string data = folders.dataHome.toStdString();
    // The expected order follows Install's concatenation: the program copies, then the group's
    // files, then the viewer's, then the units.
    EXPECT_EQ(ReportedChanges(messages.back()), (std::vector<std::string>{
                                                    "wrote " + target + "/fax",
                                                    "wrote " + target + "/pagora",
                                                    "wrote " + target + "/liblumetra.so",
                                                    "wrote " + folders.DirectoryEntry().toStdString(),
                                                    "wrote " + folders.MenuFile().toStdString(),
                                                    "wrote " + data + "/icons/hicolor/64x64/apps/halvane-quenmar.png",
                                                    "wrote " + folders.ItemEntry().toStdString(),
                                                    "wrote " + data + "/icons/hicolor/64x64/apps/halvane-pagora.png",
                                                    "wrote " + data + "/applications/halvane-pagora.desktop",
                                                    "wrote " + data + "/mime/packages/halvane-pagora.xml",
                                                    "wrote " + data + "/systemd/user/pelorin-receive.service",
                                                    "wrote " + data + "/systemd/user/pelorin-receive.timer",
                                                }));
}

// DCX pictures, which the shared MIME database does not know, get their type in the user's
// database, so that a file manager offers the viewer for them by name and by content.
TEST_F(InstallerTest, DcxPicturesGetTheirTypeInTheUsersMimeDatabase)
{
    ASSERT_EQ(Run(), 0);
    const std::string mime = folders.dataHome.toStdString() + "/mime/";
    // The user's MIME folder must know image/x-dcx by file-name pattern, by content rule and as a
    // type.
    EXPECT_NE(ReadBytes(mime + "globs2").find("image/x-dcx:*.dcx"), std::string::npos);
    EXPECT_NE(ReadBytes(mime + "magic").find("image/x-dcx"), std::string::npos);
    EXPECT_NE(ReadBytes(mime + "types").find("image/x-dcx"), std::string::npos);
}

// The background check's units are the package's, for the installed fax, in the user's own unit
// folder; systemd-analyze verify accepts them (offline: a runtime folder of the test's own, no
// manual page check).
TEST_F(InstallerTest, BackgroundCheckUnitsAreThePackagesForTheInstalledFax)
{
    ASSERT_EQ(Run(), 0);
    const std::string units = folders.dataHome.toStdString() + "/systemd/user/";
    const std::string service = ReadBytes(units + "pelorin-receive.service");
    // ExecStart must start with the installed fax quoted as its first word, as FilledUnit writes
    // it.
    EXPECT_NE(service.find("\nExecStart=\"" + target + "/fax\" receive --background\n"), std::string::npos) << service;
    const std::string timer = ReadBytes(units + "pelorin-receive.timer");
    // The ten-minute interval is UserUnits' constant filled into the timer's template.
    EXPECT_NE(timer.find("\nOnUnitActiveSec=10min\n"), std::string::npos) << timer;
    std::filesystem::create_directories(root.File("runtime"));
    // owner_all gives the runtime folder mode 0700, the access the XDG base directory rules ask of
    // it.
    std::filesystem::permissions(root.File("runtime"), std::filesystem::perms::owner_all);
    QProcess verify;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(root.File("runtime")));
    verify.setProcessEnvironment(environment);
    // Merging stderr into stdout makes any warning fail the empty-output check, not only a nonzero
    // exit code.
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start("systemd-analyze", {"verify", "--user", "--man=no", QString::fromStdString(units + "pelorin-receive.service"),
                                     QString::fromStdString(units + "pelorin-receive.timer")});
    // The limit is in milliseconds: one minute for the external tool.
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0);
    EXPECT_EQ(verify.readAll().toStdString(), "");
}

// setup's entries are the packaged ones with the installed program and icon filled in (and
// the item's group added to its categories): the same name, comment, categories and window
// class in the menu, and, for the viewer, the same picture types.
TEST_F(InstallerTest, EntriesAreTheProgramsOwnWithTheInstalledPaths)
{
    ASSERT_EQ(Run(), 0);
    // Each written entry is compared with the packaged file in the source tree, found through
    // PROJECT_SOURCE_DIR. The item adds its group's category, and the viewer's Exec keeps its %f
    // file argument.
    const struct {
        const char* id;
        const char* packaged;
        std::string exec;
        QString extraCategory;
    } entries[] = {
        {"halvane-quenmar", "fax/app/halvane-quenmar.desktop", target + "/fax", "X-halvane-ostavo;"},
        {"halvane-pagora", "pagora/halvane-pagora.desktop", target + "/pagora %f", ""},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.id);
        const QString written = EntryPath(folders.dataHome, entry.id);
        const QString packaged = QString(PROJECT_SOURCE_DIR) + '/' + entry.packaged;
        EXPECT_EQ(ValidatorComplaints(written), "");
        EXPECT_EQ(EntryValue(written, "Exec").toStdString(), entry.exec);
        EXPECT_EQ(EntryValue(written, "Icon"), IconPath(folders.dataHome, entry.id));
        // The first four bytes are the PNG signature, so a real PNG icon must have been installed.
        EXPECT_EQ(ReadBytes(IconPath(folders.dataHome, entry.id).toStdString()).substr(0, 4), "\x89PNG");
        EXPECT_EQ(EntryValue(written, "Categories"), EntryValue(packaged, "Categories") + entry.extraCategory);
        // Keys that must be carried over unchanged from the packaged entry.
        for (const char* key : {"Name", "GenericName", "Comment", "Keywords", "StartupWMClass", "MimeType", "Terminal"}) {
            EXPECT_EQ(EntryValue(written, key), EntryValue(packaged, key)) << key;
        }
    }
    EXPECT_EQ(EntryValue(EntryPath(folders.dataHome, "halvane-pagora"), "MimeType"),
              "image/tiff;image/x-pcx;image/vnd.zbrush.pcx;image/x-dcx;");
}

TEST_F(InstallerTest, SecondRunReplacesReadOnlyFilesAndKeepsOneItem)
{
    ASSERT_EQ(Run(), 0);
    const std::string listing = folders.Listing();
    // A read-only installed fax shows that replacement goes by rename, which needs a writable
    // folder, not a writable file.
    chmod((target + "/fax").c_str(), 0555);
    PutOnMedium("fax", "newer fax program", 0555);

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(ReadBytes(target + "/fax"), "newer fax program");
    // The mode again comes from the medium (0555 plus owner read and write gives 0755), not from
    // the old read-only file.
    EXPECT_EQ(Mode(target + "/fax"), 0755u);
    // The same file names give the same menu files, so the second run still leaves exactly one
    // item.
    EXPECT_EQ(folders.Listing(), listing);
    EXPECT_EQ(Heads(messages), std::vector<Message>(2, kInstalled));
}

// Every file is copied before any is replaced: a copy that fails halfway, on a fresh home or
// over an earlier installation, changes nothing.
TEST_F(InstallerTest, AFailedCopyLeavesTheEarlierInstallationWhole)
{
    // A missing second file fails after one copy was staged, and a missing third after two, each
    // time with newer program content on the medium.
    const struct {
        const char* name;
        bool earlierInstallation;
        const char* missing;
    } cases[] = {
        {"fresh home, viewer missing", false, "pagora"},
        {"earlier installation, library missing", true, "liblumetra.so"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (c.earlierInstallation) {
            ASSERT_EQ(Run(), 0);
        }
        // Taken before the newer files go on the medium, so any partial replacement or leftover
        // temporary copy would change the listing.
        const std::string before = TreeListing(Home());
        PutOnMedium("fax", "newer fax program", 0555);
        PutOnMedium("pagora", "newer viewer program", 0555);
        std::filesystem::remove(media + "/" + c.missing);
        messages.clear();

        EXPECT_EQ(Run(), 1);
        // Install returns before any menu command, so the copy failure is the only message and
        // carries no change list.
        EXPECT_EQ(messages, (std::vector<Message>{{MessageKind::Failure, "Copy file " + media + "/" + c.missing + " failed!"}}));
        // On a fresh home Install also removes the target folder it had just made, so the tree is
        // unchanged.
        EXPECT_EQ(TreeListing(Home()), before);
    }
}

TEST_F(InstallerTest, FailedMenuCommandIsReportedAndTheInstallationGoesOn)
{
    // With applications blocked, the item entry and the viewer's entry fail while the group and
    // the units are written elsewhere. With menus blocked, CreateGroup fails at the menu file,
    // ShowGroup finds no menu file, and AddItem has no current group.
    const struct {
        const char* blocked;
        std::vector<Message> messages;
    } cases[] = {
        {"home/data/applications",
         {{MessageKind::Failure, "AddItem() failed!"},
          {MessageKind::Failure, "The viewer's desktop entry could not be written."},
          kInstalled}},
        {"home/config/menus",
         {{MessageKind::Failure, "CreateGroup() failed!"},
          {MessageKind::Failure, "ShowGroup() failed"},
          {MessageKind::Failure, "AddItem() failed!"},
          kInstalled}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocked);
        Fresh();
        // A plain file where a folder belongs makes mkpath, and so every write below it, fail.
        WriteBytes(root.File(c.blocked), "not a folder");
        messages.clear();

        // Menu failures leave the exit status at 0; only a failed copy gives 1.
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(Heads(messages), c.messages);
    }
}

// What the installation wrote goes, and the folders it made with it; the user's own files in
// the same folders, and the faxes kept beside the programs, stay.
TEST_F(InstallerTest, UninstallRemovesWhatTheInstallationWroteAndNothingElse)
{
    const std::string data = folders.dataHome.toStdString();
    std::filesystem::create_directories(data + "/applications");
    // The user's own entry keeps the applications folder from being removed as empty.
    WriteBytes(data + "/applications/other.desktop", "[Desktop Entry]\n");
    const std::string before = TreeListing(Home());

    ASSERT_EQ(Run(), 0);
    ASSERT_NE(TreeListing(Home()), before);
    EXPECT_EQ(RunUninstall(), 0);
    // The home must come back exactly as before installing, with the data and configuration homes
    // themselves still there.
    EXPECT_EQ(TreeListing(Home()), before);
    ASSERT_EQ(Heads(messages), (std::vector<Message>{kInstalled, kUninstalled}));
    const std::string config = folders.configHome.toStdString();
    const std::string icons = data + "/icons/hicolor/64x64/apps/";
    // Each removed file is followed by the folders it left empty, up to the data or configuration
    // home. The applications folder is absent from the list because the user's entry keeps it.
    EXPECT_EQ(ReportedChanges(messages.back()), (std::vector<std::string>{
                                                    "removed " + target + "/fax",
                                                    "removed " + target + "/pagora",
                                                    "removed " + target + "/liblumetra.so",
                                                    "removed " + target + "/",
                                                    "removed " + data + "/applications/halvane-quenmar.desktop",
                                                    "removed " + icons + "halvane-quenmar.png",
                                                    "removed " + data + "/desktop-directories/halvane-ostavo.directory",
                                                    "removed " + data + "/desktop-directories/",
                                                    "removed " + config + "/menus/applications-merged/halvane-ostavo.menu",
                                                    "removed " + config + "/menus/applications-merged/",
                                                    "removed " + config + "/menus/",
                                                    "removed " + data + "/applications/halvane-pagora.desktop",
                                                    "removed " + icons + "halvane-pagora.png",
                                                    "removed " + icons,
                                                    "removed " + data + "/icons/hicolor/64x64/",
                                                    "removed " + data + "/icons/hicolor/",
                                                    "removed " + data + "/icons/",
                                                    "removed " + data + "/mime/packages/halvane-pagora.xml",
                                                    "removed " + data + "/mime/packages/",
                                                    "removed " + data + "/mime/",
                                                    "removed " + data + "/systemd/user/pelorin-receive.service",
                                                    "removed " + data + "/systemd/user/pelorin-receive.timer",
                                                    "removed " + data + "/systemd/user/",
                                                    "removed " + data + "/systemd/",
                                                }));

    // Once more: nothing is left to remove, and that is no failure.
    messages.clear();
    // Missing files count as removed and the already-gone target folder gives no line, so the
    // message is the bare success text.
    EXPECT_EQ(RunUninstall(), 0);
    EXPECT_EQ(messages, std::vector<Message>{kUninstalled});

    // The faxes that fax keeps in a data folder beside itself keep the program folder.
    ASSERT_EQ(Run(), 0);
    // A file in a subfolder keeps the program folder. TreeListing gives it with its size and a
    // hash of its bytes.
    std::filesystem::create_directories(target + "/data");
    WriteBytes(target + "/data/kelfax.dat", "log");
    messages.clear();
    EXPECT_EQ(RunUninstall(), 0);
    EXPECT_EQ(TreeListing(target), "data/\ndata/kelfax.dat 3 " + std::to_string(std::hash<std::string>{}("log")) + "\n");
    // The kept line comes fourth, right after the three program removals.
    EXPECT_EQ(ReportedChanges(messages.back()).at(3), "kept " + target + "/ (other files are in it)");
}

TEST_F(InstallerTest, UninstallTellsOfAFileThatCannotBeRemovedAndRemovesTheRest)
{
    ASSERT_EQ(Run(), 0);
    std::filesystem::remove(target + "/pagora");
    // A non-empty folder in place of the viewer program makes QFile::remove fail for that path.
    std::filesystem::create_directories(target + "/pagora/inside");
    messages.clear();

    // One failed removal makes the status 1 and the report incomplete, yet the other program files
    // are still removed.
    EXPECT_EQ(RunUninstall(), 1);
    EXPECT_EQ(Heads(messages), (std::vector<Message>{{MessageKind::Failure, "Remove file " + target + "/pagora failed!"},
                                                      {MessageKind::Failure, "Quenmar could not be uninstalled completely."}}));
    EXPECT_FALSE(std::filesystem::exists(target + "/fax"));
    EXPECT_FALSE(std::filesystem::exists(target + "/liblumetra.so"));
    EXPECT_EQ(folders.Listing(), ";;;;");
}

// Answers each message box that opens with OK and notes its caption, icon and first line.
class BoxAnswerer {
public:
    // QMessageBox::exec runs its own event loop, and this timer fires inside it every 10 ms so the
    // test can reach each box.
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
        // Does nothing until a modal message box is actually showing.
        if (box == nullptr || !box->isVisible())
            return;
        const QList<QAbstractButton*> buttons = box->buttons();
        seen.push_back(box->windowTitle().toStdString() + " | "
                       + (box->icon() == QMessageBox::Warning ? "warning" : "information") + " | "
                       + box->text().section('\n', 0, 0).toStdString() + " | " + std::to_string(buttons.size())
                       + " button");
        // Clicking OK ends exec, so ShowSetupMessage returns and setup goes on.
        box->button(QMessageBox::Ok)->click();
    }

    QTimer timer;
};

TEST_F(InstallerTest, MessageBoxesAreCaptionedAndAnsweredWithOk)
{
    BoxAnswerer answerer;
    // Uses real boxes: ShowSetupMessage opens them only when a QApplication runs, here on the
    // offscreen platform.
    EXPECT_EQ(Run(ShowSetupMessage), 0);
    std::filesystem::remove(media + "/pagora");
    // With the viewer gone, the second run fails its copy and shows a single warning box.
    EXPECT_EQ(Run(ShowSetupMessage), 1);

    EXPECT_EQ(answerer.seen, (std::vector<std::string>{
                                 "Quenmar Installation | information | Quenmar is successfully installed. | 1 button",
                                 "Quenmar Installation | warning | Copy file " + media + "/pagora failed! | 1 button",
                             }));
}

} // namespace
