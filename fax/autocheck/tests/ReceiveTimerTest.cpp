// The background check's units as the window writes them for the program that runs it: accepted
// by systemd-analyze verify (offline: the test's own runtime folder, no manual page check), the
// timer switched on and off through a stand-in systemctl that records its arguments, and plain
// words where no systemd user instance runs or systemctl fails.
#include "ReceiveTimer.h"
#include "Settings.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// What systemd-analyze verify says of the units; "" when it accepts them.
std::string VerifyComplaints(const QStringList& units)
{
    QProcess analyze;
    analyze.setProcessChannelMode(QProcess::MergedChannels);
    analyze.start("systemd-analyze", QStringList {"verify", "--user", "--man=no"} + units);
    if (!analyze.waitForFinished(60000))
        return "systemd-analyze did not finish";
    const std::string said = analyze.readAll().toStdString();
    return analyze.exitCode() == 0 ? said : "exit status " + std::to_string(analyze.exitCode()) + ": " + said;
}

class ReceiveTimerTest : public testing::Test {
protected:
    ReceiveTimerTest()
    {
        OpenSettings()->clear();
        std::filesystem::create_directories(bin.File("bin"));
        WriteBytes(bin.File("bin/systemctl"), "#!/bin/sh\necho \"$*\" >> '" + Calls() + "'\n[ -f '" + bin.File("fail")
                                                  + "' ] && { echo 'Failed to connect to bus: No medium found' >&2; exit 1; }\n"
                                                  + "exit 0\n");
        std::filesystem::permissions(bin.File("bin/systemctl"), std::filesystem::perms::owner_all);
        path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin.File("bin") + ":") + path);
        std::filesystem::create_directories(SystemdFolder());
    }
    ~ReceiveTimerTest() override
    {
        qputenv("PATH", path);
        std::filesystem::remove_all(UserUnitFolder().toStdString());
        OpenSettings()->clear();
    }

    std::string Calls() const { return bin.File("systemctl-calls"); }
    static std::string SystemdFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString() + "/systemd"; }
    static QString Unit(const char* name) { return UserUnitFolder() + '/' + name; }

    TempFolder bin;
    QByteArray path;
};

TEST_F(ReceiveTimerTest, UnitsForTheRunningProgramPassVerifyAndTheTimerIsSwitchedOnAndOff)
{
    ASSERT_EQ(ApplyBackgroundCheck({true, 15}), "");

    const std::string service = ReadBytes(Unit(kServiceUnit).toStdString());
    EXPECT_NE(service.find("\nType=oneshot\n"), std::string::npos) << service;
    EXPECT_NE(service.find("\nExecStart=\"" + QCoreApplication::applicationFilePath().toStdString() + "\" receive --background\n"),
              std::string::npos)
        << service;
    const std::string timer = ReadBytes(Unit(kTimerUnit).toStdString());
    EXPECT_NE(timer.find("\nOnUnitActiveSec=15min\n"), std::string::npos) << timer;
    EXPECT_EQ(VerifyComplaints({Unit(kServiceUnit), Unit(kTimerUnit)}), "");
    EXPECT_EQ(LoadBackgroundCheck().enabled, true);
    EXPECT_EQ(LoadBackgroundCheck().intervalMinutes, 15);

    ASSERT_EQ(ApplyBackgroundCheck({false, 15}), "");
    EXPECT_EQ(LoadBackgroundCheck().enabled, false);
    EXPECT_EQ(ReadBytes(Calls()), "--user daemon-reload\n--user enable --now pelorin-receive.timer\n"
                                  "--user daemon-reload\n--user disable --now pelorin-receive.timer\n");
}

// A program in a folder with blanks, a per cent sign and a dollar sign is still the one the
// service runs; a path that systemd refuses to run gets no unit.
TEST_F(ReceiveTimerTest, ProgramPathIsQuotedAndEscapedAsSystemdReadsIt)
{
    const std::string folder = bin.File("my fax 100% $HOME");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file("/bin/true", folder + "/fax");
    const std::string unit = bin.File(kServiceUnit);
    WriteBytes(unit, UnitText(kServiceUnit, QString::fromStdString(folder + "/fax"), 10).toStdString());
    EXPECT_NE(ReadBytes(unit).find("ExecStart=\"" + bin.Path() + "/my fax 100%% $HOME/fax\" receive --background"),
              std::string::npos)
        << ReadBytes(unit);
    EXPECT_EQ(VerifyComplaints({QString::fromStdString(unit)}), "");
    for (const char* refused : {"/opt/\"fax\"/fax", "/opt/it's/fax", "/opt/a\\b/fax", "/opt/a\nb/fax"})
        EXPECT_TRUE(UnitText(kServiceUnit, refused, 10).isEmpty()) << refused;
}

TEST_F(ReceiveTimerTest, WithoutSystemdOrWhenSystemctlFailsTheUserIsToldAndTheChoiceNotKept)
{
    std::filesystem::remove(SystemdFolder());
    QString told = ApplyBackgroundCheck({true, 10});
    EXPECT_TRUE(told.contains("No systemd user instance runs")) << told.toStdString();
    EXPECT_TRUE(told.contains("systemctl --user enable --now pelorin-receive.timer")) << told.toStdString();
    EXPECT_FALSE(std::filesystem::exists(Calls()));
    EXPECT_TRUE(std::filesystem::exists(Unit(kTimerUnit).toStdString()));

    std::filesystem::create_directories(SystemdFolder());
    WriteBytes(bin.File("fail"), "");
    told = ApplyBackgroundCheck({true, 10});
    EXPECT_EQ(told, "systemctl --user daemon-reload failed: Failed to connect to bus: No medium found");
    EXPECT_EQ(LoadBackgroundCheck().enabled, false);
}

} // namespace
