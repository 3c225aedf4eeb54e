// "fax receive" as a user runs it: a copy of the program in a private folder (its data folder
// goes beside it), the modem emulator on a pseudo-terminal, settings in a private folder.
#include "ModemEmulator.h"
#include "Settings.h"
#include "TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct ReceiveCase {
    const char* fault;
    bool modemPresent;
    int exitCode;
    int outputLines;
    const char* message;
    bool dataBlocked; // "data" cannot be made beside the program: the XDG data folder serves
};

void PrintTo(const ReceiveCase& receiveCase, std::ostream* out)
{
    *out << (receiveCase.modemPresent ? "modem on COM2" : "no modem")
         << (receiveCase.dataBlocked ? ", data in the XDG folder" : "");
}

class ReceiveCommand : public testing::TestWithParam<ReceiveCase> {};

TEST_P(ReceiveCommand, ReportsStoredCallsAndExitsByOutcome)
{
    const ReceiveCase& scenario = GetParam();
    TempFolder config;
    TempFolder program;
    TempFolder dataHome;
    const std::string fax = program.Path() + "/fax";
    std::filesystem::copy_file(FAX_PROGRAM, fax);
    if (scenario.dataBlocked)
        WriteBytes(program.File("data"), "");
    const std::string dataFolder = scenario.dataBlocked ? dataHome.File("Halvane/Pelorin/data/") : program.File("data/");

    std::vector<EmulatedCall> calls(1);
    calls[0].pages.push_back({ReadPageFile(MODEM_SAMPLES_DIR "/page1.g3"), false});
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    {
        // The program's own settings file below XDG_CONFIG_HOME, written as the program reads it.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
        auto settings = OpenSettings();
        for (int port = 1; port <= 4; ++port)
            settings->setValue(QStringLiteral("Ports/COM%1").arg(port), "/nonexistent/tty");
        if (scenario.modemPresent)
            settings->setValue("Ports/COM2", QString::fromStdString(modem.DevicePath()));
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.Path()));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(fax), {"receive"});
    ASSERT_TRUE(process.waitForFinished(60000));

    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString messages = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), scenario.exitCode) << scenario.fault << messages.toStdString();
    EXPECT_EQ(output.count('\n'), scenario.outputLines) << scenario.fault << output.toStdString();
    EXPECT_TRUE(messages.contains(scenario.message)) << scenario.fault << messages.toStdString();
    if (scenario.outputLines > 0) {
        EXPECT_TRUE(output.contains(QString::fromStdString(dataFolder))) << output.toStdString();
        EXPECT_EQ(std::filesystem::file_size(dataFolder + "kelfax.dat"), 324u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReceiveCommand,
    testing::Values(ReceiveCase{"a download without modem exits 0 or stays silent", false, 1, 0, "Cannot detect modem", false},
                    ReceiveCase{"a stored call is not reported on stdout", true, 0, 1, "", false},
                    ReceiveCase{"a program folder without room for data is not used", true, 0, 1, "", true}));

} // namespace
