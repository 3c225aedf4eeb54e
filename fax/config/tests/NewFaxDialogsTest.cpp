// The Modem menu's dialogs for new faxes: the actions chosen kept in the settings file, a command
// that cannot be split refused; the background check's units written for the running program
// and the timer switched through a stand-in systemctl on PATH that records its arguments, and
// the user told plainly where no systemd user instance runs.
#include "AutoCheckDlg.h"
#include "ModalAnswerer.h"
#include "NewFaxSettings.h"
#include "NewFaxesDlg.h"
#include "ReceiveTimer.h"
#include "Settings.h"
#include "TempFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(NewFaxesDialogTest, ShowsTheStoredChoiceKeepsTheNewOneAndRefusesAnUnclosedQuote)
{
    // Clearing first leaves only the print choice stored, so the other boxes show their defaults.
    OpenSettings()->clear();
    OpenSettings()->setValue("NewFaxes/Print", "yes");
    CNewFaxesDlg dialog(nullptr);
    EXPECT_TRUE(dialog.PrintBox()->isChecked());
    EXPECT_FALSE(dialog.PdfBox()->isChecked() || dialog.CommandBox()->isChecked());
    EXPECT_TRUE(dialog.PdfFolderBox()->text().endsWith("/Faxes")) << dialog.PdfFolderBox()->text().toStdString();

    dialog.PdfBox()->setChecked(true);
    dialog.PdfFolderBox()->setText("/srv/faxes");
    dialog.CommandBox()->setChecked(true);
    // Counting from 1, the opening quote is character 15, as the expected message says.
    dialog.CommandLine()->setText("mail-fax --to 'Anna B {file}");
    {
        // Scoped so that its polling ends with the block.
        ModalAnswerer answerer;
        dialog.accept();
        ASSERT_EQ(answerer.messages.size(), 1u);
        EXPECT_EQ(answerer.messages[0], "The command cannot be run: the quote ' at character 15 is not closed.");
    }
    // The result is still Rejected, the value a dialog has before it is ever accepted, and nothing
    // is stored although the PDF box is ticked.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(LoadNewFaxSettings().savePdf) << "nothing kept";

    dialog.CommandLine()->setText("mail-fax --to 'Anna B' {file}");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const NewFaxSettings kept = LoadNewFaxSettings();
    EXPECT_TRUE(kept.print && kept.savePdf && kept.runCommand);
    EXPECT_EQ(kept.pdfFolder, "/srv/faxes");
    EXPECT_EQ(kept.command, "mail-fax --to 'Anna B' {file}");
    OpenSettings()->clear();
}

// Puts a shell script named systemctl first on PATH. It appends each call's arguments as one line
// to the calls file, and owner_all makes it executable. The destructor restores PATH and removes
// the unit and runtime folders.
class AutoCheckDialogTest : public testing::Test {
protected:
    AutoCheckDialogTest()
    {
        OpenSettings()->clear();
        std::filesystem::create_directories(folder.File("bin"));
        WriteBytes(folder.File("bin/systemctl"), "#!/bin/sh\necho \"$*\" >> '" + Calls() + "'\n");
        std::filesystem::permissions(folder.File("bin/systemctl"), std::filesystem::perms::owner_all);
        path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(folder.File("bin") + ":") + path);
    }
    ~AutoCheckDialogTest() override
    {
        qputenv("PATH", path);
        std::filesystem::remove_all(UserUnitFolder().toStdString());
        std::filesystem::remove_all(SystemdFolder());
        OpenSettings()->clear();
    }

    std::string Calls() const { return folder.File("systemctl-calls"); }
    // The first test creates this folder and the second does not; only the second gets the message
    // that no user instance runs.
    static std::string SystemdFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/systemd"; }

    TempFolder folder;
    QByteArray path;
};

TEST_F(AutoCheckDialogTest, WritesTheUnitsForThisProgramAndSwitchesTheTimer)
{
    std::filesystem::create_directories(SystemdFolder());
    CAutoCheckDlg dialog(nullptr);
    EXPECT_FALSE(dialog.EnabledBox()->isChecked());
    // With no stored settings, the check is off at 10 minutes and the interval box is disabled.
    EXPECT_EQ(dialog.IntervalBox()->value(), 10);
    EXPECT_FALSE(dialog.IntervalBox()->isEnabled());
    dialog.EnabledBox()->setChecked(true);
    dialog.IntervalBox()->setValue(20);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // The units are reloaded before the timer is enabled and started, each in a separate call.
    EXPECT_EQ(ReadBytes(Calls()), "--user daemon-reload\n--user enable --now pelorin-receive.timer\n");
    const std::string service = ReadBytes((UserUnitFolder() + "/pelorin-receive.service").toStdString());
    // The service runs this very program, quoted, with receive --background.
    EXPECT_NE(service.find("ExecStart=\"" + QCoreApplication::applicationFilePath().toStdString() + "\" receive --background"),
              std::string::npos)
        << service;
    // An interval of 20 appears as OnUnitActiveSec=20min in the timer.
    EXPECT_NE(ReadBytes((UserUnitFolder() + "/pelorin-receive.timer").toStdString()).find("OnUnitActiveSec=20min"),
              std::string::npos);
    // A new dialog reads the stored choice back.
    CAutoCheckDlg again(nullptr);
    EXPECT_TRUE(again.EnabledBox()->isChecked());
    EXPECT_EQ(again.IntervalBox()->value(), 20);
}

TEST_F(AutoCheckDialogTest, WithoutASystemdUserInstanceItSaysSoAndStaysOpen)
{
    CAutoCheckDlg dialog(nullptr);
    dialog.EnabledBox()->setChecked(true);
    // Created after ticking the box and before accept, so only the refusal's box is caught.
    ModalAnswerer answerer;
    dialog.accept();
    ASSERT_EQ(answerer.messages.size(), 1u);
    EXPECT_NE(answerer.messages[0].find("No systemd user instance runs for this session"), std::string::npos)
        << answerer.messages[0];
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // The script never ran, so no calls file exists, and the check stays stored as off.
    EXPECT_FALSE(std::filesystem::exists(Calls()));
    EXPECT_FALSE(LoadBackgroundCheck().enabled);
}

} // namespace
