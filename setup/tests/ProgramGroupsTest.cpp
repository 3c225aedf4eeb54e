// The menu layer: the files the commands write, their validity, re-running, quoting of the
// program path, and the commands it cannot carry out.
#include "MenuFiles.h"
#include "ProgramGroups.h"
#include "TempFolder.h"

#include <QFileInfo>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

class ProgramGroupsTest : public ::testing::Test {
protected:
    // Must stay declared before folders and groups, since members are initialized in declaration
    // order and both are built from this TempFolder's paths.
    TempFolder home;
    MenuFolders folders{QString::fromStdString(home.File("data")), QString::fromStdString(home.File("config"))};
    // The data and configuration folders are not created here; only the deleting test makes them
    // beforehand.
    ProgramGroups groups{folders.dataHome, folders.configHome};

    // Runs the three commands in order and stops at the first failure through &&. ShowGroup and
    // AddItem need the group that CreateGroup made. The program path goes through
    // QuoteCommandArgument so that spaces, commas or quotes in it stay one argument.
    bool InstallItem(const QString& program = "/home/ann/Pelorin/fax")
    {
        return groups.Execute("[CreateGroup(Ostavo)]") && groups.Execute("[ShowGroup(Ostavo, 1)]")
            && groups.Execute("[AddItem(" + QuoteCommandArgument(program) + ", Quenmar)]");
    }

    // Puts a plain file where the menu layer needs a folder, so nothing can be written there.
    void BlockFolder(const QString& folder)
    {
        // Makes the parent first so WriteBytes can create the plain file that then takes the
        // folder's path.
        QDir().mkpath(QFileInfo(folder).path());
        WriteBytes(folder.toStdString(), "not a folder");
    }
};

// The text inside each element of the menu file, in order, as "Name=text" entries.
std::vector<std::string> MenuElements(const QString& path)
{
    QFile file(path);
    // A single "unreadable" entry makes any comparison fail and show why.
    if (!file.open(QIODevice::ReadOnly))
        return {"unreadable"};
    QXmlStreamReader xml(&file);
    std::vector<std::string> elements;
    while (!xml.atEnd()) {
        // Keeps only non-whitespace character runs, so element names are dropped and each entry is
        // just the text. For example, <Name>Applications</Name> yields "Applications".
        if (xml.readNext() == QXmlStreamReader::Characters && !xml.isWhitespace())
            elements.push_back(xml.text().toString().toStdString());
    }
    // A parse error is appended so that malformed XML fails the comparison with its reason.
    if (xml.hasError())
        elements.push_back("error: " + xml.errorString().toStdString());
    return elements;
}

TEST_F(ProgramGroupsTest, CommandsWriteAValidGroupAndItem)
{
    ASSERT_TRUE(InstallItem());

    EXPECT_EQ(ValidatorComplaints(folders.DirectoryEntry()), "");
    EXPECT_EQ(EntryValue(folders.DirectoryEntry(), "Name"), "Ostavo");

    EXPECT_EQ(MenuElements(folders.MenuFile()),
              (std::vector<std::string>{"Applications", "Ostavo", "halvane-ostavo.directory", "X-halvane-ostavo"}));

    EXPECT_EQ(ValidatorComplaints(folders.ItemEntry()), "");
    EXPECT_EQ(EntryValue(folders.ItemEntry(), "Name"), "Quenmar");
    EXPECT_EQ(EntryValue(folders.ItemEntry(), "Exec"), "/home/ann/Pelorin/fax");
    EXPECT_EQ(EntryValue(folders.ItemEntry(), "Categories"), "Office;X-halvane-ostavo;");
    const QString icon = EntryValue(folders.ItemEntry(), "Icon");
    EXPECT_TRUE(QFileInfo(icon).isAbsolute()) << icon.toStdString();
    // Checks the first four bytes of the PNG signature to confirm the icon is a PNG image.
    EXPECT_EQ(ReadBytes(icon.toStdString()).substr(0, 4), "\x89PNG");
}

// The application menu as a menu reader independent of ours builds it (python3-xdg), from a
// system menu that merges the user's menu files: one line per submenu and entry.
std::string ResolvedMenu(const MenuFolders& folders, const std::string& systemConfig)
{
    // The system menu only names Applications and pulls in the default folders. DefaultMergeDirs
    // is what brings in the user's applications-merged file.
    QDir().mkpath(QString::fromStdString(systemConfig + "/menus"));
    WriteBytes(systemConfig + "/menus/applications.menu",
               "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/><DefaultMergeDirs/></Menu>\n");
    const char* reader = R"(
import sys, xdg.Menu
def show(menu, indent):
    for entry in menu.getEntries():
        if isinstance(entry, xdg.Menu.Menu):
            print(indent + 'menu ' + entry.getName() + ' from ' + entry.Directory.DesktopFileID)
            show(entry, indent + '  ')
        elif isinstance(entry, xdg.Menu.MenuEntry):
            print(indent + entry.DesktopFileID + ' ' + entry.DesktopEntry.getName() + ' ' + entry.DesktopEntry.getExec())
show(xdg.Menu.parse(sys.argv[1]), '')
)";
    // Starts from an empty environment rather than the system one. XDG_DATA_DIRS points at a
    // folder that does not exist, so only entries under the test's data home can appear.
    QProcessEnvironment environment;
    environment.insert("XDG_CONFIG_DIRS", QString::fromStdString(systemConfig));
    environment.insert("XDG_CONFIG_HOME", folders.configHome);
    environment.insert("XDG_DATA_HOME", folders.dataHome);
    environment.insert("XDG_DATA_DIRS", folders.dataHome + "/none");
    QProcess python;
    python.setProcessEnvironment(environment);
    python.setProcessChannelMode(QProcess::MergedChannels);
    // The reader script goes in with -c, and the menu path becomes sys.argv[1].
    python.start("/usr/bin/python3", {"-c", reader, QString::fromStdString(systemConfig + "/menus/applications.menu")});
    if (!python.waitForFinished(10000))
        return "menu reader did not run";
    return python.readAll().toStdString();
}

TEST_F(ProgramGroupsTest, ItemAppearsInItsGroupInTheApplicationMenu)
{
    // The path has a space, so the expected Exec text printed by getExec keeps its quotes.
    ASSERT_TRUE(InstallItem("/home/Ann Lee/Pelorin/fax"));
    EXPECT_EQ(ResolvedMenu(folders, home.File("system")),
              "menu Ostavo from halvane-ostavo.directory\n"
              "  halvane-quenmar.desktop Quenmar \"/home/Ann Lee/Pelorin/fax\"\n");
}

TEST_F(ProgramGroupsTest, RunningAgainKeepsOneGroupAndOneItem)
{
    ASSERT_TRUE(InstallItem());
    const std::string once = folders.Listing();
    EXPECT_EQ(once, "halvane-ostavo.directory;halvane-ostavo.menu;halvane-quenmar.desktop;halvane-quenmar.png;");

    // A second full install and a fresh ProgramGroups repeating the commands must leave the same
    // file names. Listing compares names only, not contents.
    ASSERT_TRUE(InstallItem());
    ProgramGroups later(folders.dataHome, folders.configHome);
    ASSERT_TRUE(later.Execute("[CreateGroup(Ostavo)]"));
    ASSERT_TRUE(later.Execute("[AddItem(/home/ann/Pelorin/fax, Quenmar)]"));
    EXPECT_EQ(folders.Listing(), once);
}

// Deleting takes the item's entry and icon, the group's directory entry and menu file, and the
// folders that they leave empty, but not the data and configuration folders themselves; there
// being nothing left to delete is no failure.
TEST_F(ProgramGroupsTest, DeletingRemovesTheFilesAndTheFoldersLeftEmpty)
{
    // Creating both folders first shows that deleting stops above them.
    QDir().mkpath(folders.dataHome);
    QDir().mkpath(folders.configHome);
    ASSERT_TRUE(InstallItem());

    EXPECT_TRUE(groups.Execute("[DeleteItem(Quenmar)]"));
    // The two empty lists are the applications and icon folders, which no longer hold any file.
    EXPECT_EQ(folders.Listing(), "halvane-ostavo.directory;halvane-ostavo.menu;;;");
    EXPECT_TRUE(groups.Execute("[DeleteGroup(Ostavo)]"));
    // Only the two top folders remain, with nothing under them.
    EXPECT_EQ(TreeListing(home.Path()), "config/\ndata/\n");
    // Deleting again, with nothing left to delete, still succeeds.
    EXPECT_TRUE(groups.Execute("[DeleteItem(Quenmar)]"));
    EXPECT_TRUE(groups.Execute("[DeleteGroup(Ostavo)]"));
    EXPECT_FALSE(groups.Execute("[AddItem(/x/fax, Quenmar)]")) << "the deleted group is no longer the one added to";
}

TEST_F(ProgramGroupsTest, ExecLineQuotesTheProgramPath)
{
    // A space or comma makes the path quoted, and % is doubled. Inside quotes, $ and " get a
    // backslash and a backslash gets another, and each of those backslashes is doubled again in
    // the file. For example, a$b is written as "/home/a\\$b/fax".
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/home/ann/Pelorin/fax", "/home/ann/Pelorin/fax"},
        {"/home/Ann Lee/Pelorin/fax", R"("/home/Ann Lee/Pelorin/fax")"},
        {"/home/ann/100%/fax", "/home/ann/100%%/fax"},
        {"/home/a$b/fax", R"("/home/a\\$b/fax")"},
        {R"(/home/a"b/fax)", R"("/home/a\\"b/fax")"},
        {R"(/home/a\b/fax)", R"("/home/a\\\\b/fax")"},
        {"/home/a,b (c)/fax", R"("/home/a,b (c)/fax")"},
    };
    // Every case reuses the same group and item, so each install overwrites the one item entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(InstallItem(c.path));
        EXPECT_EQ(EntryValue(folders.ItemEntry(), "Exec").toStdString(), c.exec);
        EXPECT_EQ(ValidatorComplaints(folders.ItemEntry()), "");
    }
}

TEST_F(ProgramGroupsTest, CommandArgumentsSplitAtCommasOutsideQuotes)
{
    EXPECT_EQ(SplitCommandArguments("a, b"), QStringList({"a", "b"}));
    EXPECT_EQ(SplitCommandArguments(R"x( "a, (b)" , c )x"), QStringList({"a, (b)", "c"}));
    EXPECT_EQ(SplitCommandArguments(R"("say ""hi""", x)"), QStringList({R"(say "hi")", "x"}));
    // An unclosed quote yields no arguments at all.
    EXPECT_EQ(SplitCommandArguments(R"("open, x)"), QStringList());
    // Text after a closing quote makes the whole argument list invalid.
    EXPECT_EQ(SplitCommandArguments(R"("a" b, c)"), QStringList());
    // Quoting then splitting must give back each argument exactly, including surrounding spaces.
    for (const QString argument : {"Ostavo", "a, b", R"(say "hi")", " padded ", "(x)"})
        EXPECT_EQ(SplitCommandArguments(QuoteCommandArgument(argument) + ", x"), QStringList({argument, "x"}));
}

TEST_F(ProgramGroupsTest, CommandsThatCannotBeCarriedOutFail)
{
    // These fail for a missing bracket, an empty argument, an unknown command, a wrong argument
    // count or an unclosed quote.
    for (const char* command : {"CreateGroup(Ostavo)", "[CreateGroup()]", "[ReloadGroup(Ostavo)]",
                                "[CreateGroup(Ostavo, 1)]", R"([CreateGroup("Ostavo)])", "[AddItem(/x/fax)]",
                                "[DeleteItem()]", "[DeleteGroup(Ostavo, 1)]"})
        EXPECT_FALSE(groups.Execute(command)) << command;
    EXPECT_FALSE(groups.Execute("[ShowGroup(Ostavo, 1)]")) << "a group never created";
    EXPECT_FALSE(groups.Execute("[AddItem(/x/fax, Quenmar)]")) << "no group to add to";
    // The failed commands wrote nothing into any of the four folders.
    EXPECT_EQ(folders.Listing(), ";;;;");
    ASSERT_TRUE(groups.Execute("[CreateGroup(Ostavo)]"));
    // Only the title Quenmar has an item entry, so another title is refused.
    EXPECT_FALSE(groups.Execute("[AddItem(/x/fax, Another Item)]")) << "a title without an entry of its own";
    EXPECT_EQ(folders.Listing(), "halvane-ostavo.directory;halvane-ostavo.menu;;;");
}

TEST_F(ProgramGroupsTest, UnwritableFolderFailsTheCommandThatNeedsIt)
{
    // Only the applications folder is blocked, so the group can still be created but the item
    // cannot.
    BlockFolder(folders.dataHome + "/applications");
    EXPECT_TRUE(groups.Execute("[CreateGroup(Ostavo)]"));
    EXPECT_FALSE(groups.Execute("[AddItem(/x/fax, Quenmar)]"));

    const QString blockedConfig = folders.configHome + "-blocked";
    // Here the menus folder is blocked, so CreateGroup fails, and ShowGroup then fails because no
    // group exists.
    BlockFolder(blockedConfig + "/menus");
    ProgramGroups other(folders.dataHome, blockedConfig);
    EXPECT_FALSE(other.Execute("[CreateGroup(Ostavo)]"));
    EXPECT_FALSE(other.Execute("[ShowGroup(Ostavo, 1)]"));
}

} // namespace
