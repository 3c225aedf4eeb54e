// The built installer run from a folder of its own, as from a release archive, on a home
// folder without a display: its exit status, its messages on standard error, the installed fax
// started from the menu item, and the uninstallation that leaves the home as it was.
#include "MenuFiles.h"
#include "TempFolder.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct Outcome {
    int exitCode = -1;
    std::string standardError;
};

class SetupProgramTest : public ::testing::Test {
protected:
    TempFolder root;
    std::string media = root.File("media");
    std::string home = root.File("home");
    MenuFolders folders{QString::fromStdString(home + "/.local/share"), QString::fromStdString(home + "/.config")};

    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(media);
        fs::create_directories(home);
        fs::copy_file(SETUP_PROGRAM, media + "/setup");
        fs::copy_file(FAX_PROGRAM, media + "/fax");
        fs::copy_file(LUMETRA_LIBRARY, media + "/liblumetra.so");
        WriteBytes(media + "/pagora", "#!/bin/sh\n");
    }

    // Runs `program` with this test's home folder, no display and the XDG folders unset.
    Outcome RunProgram(const QString& program, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            environment.remove(name);
        environment.insert("HOME", QString::fromStdString(home));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.closeWriteChannel();
        if (!process.waitForFinished(30000))
            return {-1, "did not finish"};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardError().toStdString()};
    }

    Outcome RunSetup(const QStringList& arguments = {})
    {
        return RunProgram(QString::fromStdString(media + "/setup"), arguments);
    }
};

// The first line of a message, without the list of files that follows it.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n') + 1);
}

TEST_F(SetupProgramTest, InstallsIntoAFreshHomeAndTheItemStartsFax)
{
    const Outcome first = RunSetup();
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(FirstLine(first.standardError), "Quenmar is successfully installed.\n");
    EXPECT_NE(first.standardError.find("\nwrote " + home + "/Pelorin/fax\n"), std::string::npos) << first.standardError;
    for (const char* name : {"fax", "pagora", "liblumetra.so"})
        EXPECT_EQ(ReadBytes(home + "/Pelorin/" + name), ReadBytes(media + "/" + name)) << name;
    EXPECT_EQ(ValidatorComplaints(folders.DirectoryEntry()), "");
    EXPECT_EQ(ValidatorComplaints(folders.ItemEntry()), "");
    EXPECT_TRUE(std::filesystem::exists(folders.MenuFile().toStdString()));

    // The installed fax runs from the item's Exec line and keeps its data beside itself.
    const QString exec = EntryValue(folders.ItemEntry(), "Exec");
    EXPECT_EQ(exec.toStdString(), home + "/Pelorin/fax");
    EXPECT_EQ(RunProgram(exec, {"list"}).exitCode, 0);
    EXPECT_TRUE(std::filesystem::is_directory(home + "/Pelorin/data"));

    const std::string listing = folders.Listing();
    const Outcome second = RunSetup();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.standardError, first.standardError);
    EXPECT_EQ(folders.Listing(), listing);
}

// A home with the user's own settings, menu entries and icons, as a desktop session leaves it.
TEST_F(SetupProgramTest, SetupThenUninstallLeavesTheHomeAsItWas)
{
    namespace fs = std::filesystem;
    for (const char* folder : {".config/Halvane", ".config/menus", ".local/share/applications",
                               ".local/share/icons/hicolor/64x64/apps"})
        fs::create_directories(home + "/" + folder);
    WriteBytes(home + "/.config/Halvane/Pelorin.conf", "[General]\nDeleteFax=false\n");
    WriteBytes(home + "/.config/menus/applications.menu", "<Menu/>\n");
    WriteBytes(home + "/.local/share/applications/other.desktop", "[Desktop Entry]\n");
    WriteBytes(home + "/.local/share/icons/hicolor/64x64/apps/other.png", "png");
    WriteBytes(home + "/.profile", "umask 022\n");
    const std::string before = TreeListing(home);

    ASSERT_EQ(RunSetup().exitCode, 0);
    ASSERT_NE(TreeListing(home), before);
    const Outcome uninstall = RunSetup({"--uninstall"});
    EXPECT_EQ(uninstall.exitCode, 0);
    EXPECT_EQ(FirstLine(uninstall.standardError), "Quenmar is successfully uninstalled.\n");
    EXPECT_NE(uninstall.standardError.find("\nremoved " + home + "/Pelorin/\n"), std::string::npos)
        << uninstall.standardError;
    EXPECT_EQ(TreeListing(home), before);

    const Outcome unknown = RunSetup({"--remove"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_EQ(FirstLine(unknown.standardError), "Usage: setup [--uninstall]\n");
    EXPECT_EQ(TreeListing(home), before);
}

TEST_F(SetupProgramTest, MissingViewerGivesTheCopyMessageAFailingStatusAndNoChange)
{
    std::filesystem::remove(media + "/pagora");

    const Outcome outcome = RunSetup();
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_EQ(outcome.standardError, "Copy file " + media + "/pagora failed!\n");
    EXPECT_EQ(TreeListing(home), "");
}

} // namespace
