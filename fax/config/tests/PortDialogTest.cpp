// The port chooser against modem emulators on pseudo-terminals: the devices it lists with their
// states, its Test, the choice stored as COM1, and the setup dialog that offers it when no
// modem answers.
#include "ModalAnswerer.h"
#include "ModemBench.h"
#include "PortDlg.h"
#include "PortSurvey.h"
#include "SetupDlg.h"
#include "Settings.h"
#include "TempFolder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A program that holds `device` open, as a terminal program or another modem tool would.
class Holder {
public:
    explicit Holder(const std::string& device)
    {
        process.start("sh", {"-c", "exec sleep 60 <>\"$0\"", QString::fromStdString(device)});
        process.waitForStarted();
        EXPECT_TRUE(QTest::qWaitFor([&] { return SurveyPort(device).state == PortState::Busy; }, 5000));
    }
    ~Holder()
    {
        process.kill();
        process.waitForFinished();
    }
    qint64 Pid() const { return process.processId(); }

private:
    QProcess process;
};

// A device folder whose USB adapters are the emulators' terminals.
TEST(PortDialogTest, ListsAFreeAndABusyDeviceTestsItAndStoresTheChoiceAsCom1)
{
    ModemEmulator free({}, {});
    ModemEmulator held({}, {});
    ASSERT_TRUE(free.Start() && held.Start());
    TempFolder dev;
    std::filesystem::create_symlink(free.DevicePath(), dev.File("ttyUSB0"));
    std::filesystem::create_symlink(held.DevicePath(), dev.File("ttyUSB1"));
    OpenSettings()->remove("Ports");
    const Holder holder(held.DevicePath());

    CPortDlg dialog(nullptr, dev.Path());
    QTreeWidget* list = dialog.Devices();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0).toStdString(), dev.File("ttyUSB0") + " (" + std::filesystem::path(free.DevicePath()).filename().string() + ")");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "free");
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "busy: held by sleep (pid " + std::to_string(holder.Pid()) + ")");
    EXPECT_EQ(dialog.DeviceBox()->text().toStdString(), dev.File("ttyUSB0")) << "the first is chosen";

    dialog.OnTest();
    EXPECT_EQ(dialog.TestResult()->text(), "OK: a modem answers.");
    EXPECT_EQ(free.Commands().back(), "AT");
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_TRUE(dialog.TestResult()->text().isEmpty()) << "a new choice is not yet tested";

    dialog.show();
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(OpenSettings()->value("Ports/COM1").toString().toStdString(), dev.File("ttyUSB0"));

    // The stored device is listed and chosen next time, even where the search would not find it.
    OpenSettings()->setValue("Ports/COM1", QString::fromStdString(free.DevicePath()));
    CPortDlg again(nullptr, dev.Path());
    EXPECT_EQ(again.Devices()->topLevelItemCount(), 3);
    EXPECT_EQ(again.DeviceBox()->text().toStdString(), free.DevicePath());
    OpenSettings()->remove("Ports");
}

TEST(PortSurveyTest, TellsMissingDevicesAndWhichGroupToJoin)
{
    EXPECT_EQ(PortStatusText(SurveyPort("/dev/no-such-tty")), "missing");
    EXPECT_EQ(PortStatusText({PortState::NoPermission, "dialout"}), "no permission: join the group dialout");
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser may open every device";
    TempFolder folder;
    WriteBytes(folder.File("ttyLocked"), "");
    chmod(folder.File("ttyLocked").c_str(), 0);
    EXPECT_EQ(SurveyPort(folder.File("ttyLocked")).state, PortState::NoPermission);
}

TEST(PortTestTest, DeviceWithoutModemSaysWhy)
{
    EXPECT_EQ(TestPort("/dev/no-such-tty").text, "no such device");
    TempFolder folder;
    WriteBytes(folder.File("plain"), "");
    EXPECT_EQ(TestPort(folder.File("plain")).text, "not a serial port");
}

// No modem on COM1 to COM4: the message offers the chooser, and with the port chosen there the
// search runs again and finds the modem.
TEST(PortDialogTest, SetupWithoutModemOffersTheChooserAndFindsTheModemOnTheChosenPort)
{
    const ModemBench nowhere(std::array<std::unique_ptr<ModemOptions>, 4> {});
    ModemEmulator modem({}, {});
    ASSERT_TRUE(modem.Start());
    std::vector<std::string> messages;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.push_back(box->text().toStdString());
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Choose &Port...")
                    button->click();
        } else if (auto* chooser = qobject_cast<CPortDlg*>(modal)) {
            chooser->DeviceBox()->setText(QString::fromStdString(modem.DevicePath()));
            chooser->accept();
        }
    });
    answer.start(10);
    ModemSettings settings;
    CSetupDlg setupDlg(settings, nullptr);
    EXPECT_TRUE(setupDlg.Initialise());
    ASSERT_GE(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Cannot detect modem")) << messages[0];
    EXPECT_EQ(OpenSettings()->value("Ports/COM1").toString().toStdString(), modem.DevicePath());
    OpenSettings()->remove("Ports");
}

} // namespace
