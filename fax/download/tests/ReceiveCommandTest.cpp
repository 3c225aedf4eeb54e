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

// "fax receive" run from a private copy of the program, with COM2 on `modem` or no modem.
struct ReceiveRun {
    int exitCode = -1;
    QString output;
    QString messages;
    std::string dataFolder;
};

ReceiveRun RunReceive(const ModemEmulator* modem, bool dataBlocked = false)
{
    TempFolder config;
    static TempFolder program;  // outlive the run: the test looks at the files it names
    static TempFolder dataHome;
    const std::string fax = program.Path() + "/fax";
    std::filesystem::remove_all(program.Path() + "/data");
    std::filesystem::remove_all(dataHome.Path() + "/Halvane");
    std::filesystem::copy_file(FAX_PROGRAM, fax, std::filesystem::copy_options::overwrite_existing);
    if (dataBlocked)
        WriteBytes(program.File("data"), "");
    ReceiveRun run;
    run.dataFolder = dataBlocked ? dataHome.File("Halvane/Pelorin/data/") : program.File("data/");
    {
        // The program's own settings file below XDG_CONFIG_HOME, written as the program reads it.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.Path()));
        auto settings = OpenSettings();
        for (int port = 1; port <= 4; ++port)
            settings->setValue(QStringLiteral("Ports/COM%1").arg(port), "/nonexistent/tty");
        if (modem != nullptr)
            settings->setValue("Ports/COM2", QString::fromStdString(modem->DevicePath()));
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.Path()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString(dataHome.Path()));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(fax), {"receive"});
    if (!process.waitForFinished(90000))
        return run;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.messages = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

class ReceiveCommand : public testing::TestWithParam<ReceiveCase> {};

TEST_P(ReceiveCommand, ReportsStoredCallsAndExitsByOutcome)
{
    const ReceiveCase& scenario = GetParam();
    std::vector<EmulatedCall> calls(1);
    calls[0].pages.push_back({ReadPageFile(MODEM_SAMPLES_DIR "/page1.g3"), false});
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());

    const ReceiveRun run = RunReceive(scenario.modemPresent ? &modem : nullptr, scenario.dataBlocked);

    EXPECT_EQ(run.exitCode, scenario.exitCode) << scenario.fault << run.messages.toStdString();
    EXPECT_EQ(run.output.count('\n'), scenario.outputLines) << scenario.fault << run.output.toStdString();
    EXPECT_TRUE(run.messages.contains(scenario.message)) << scenario.fault << run.messages.toStdString();
    if (scenario.outputLines > 0) {
        EXPECT_TRUE(run.output.contains(QString::fromStdString(run.dataFolder))) << run.output.toStdString();
        EXPECT_EQ(std::filesystem::file_size(run.dataFolder + "kelfax.dat"), 324u);
    }
}

// The station identifications of the sample manifest have every length from 0 to 20.
TEST(ReceiveCommandManifest, FetchesEveryCallOfTheStationIdSamples)
{
    std::vector<EmulatedCall> calls;
    std::string error;
    ASSERT_TRUE(LoadCallManifest(MODEM_SAMPLES_DIR "/station-ids.txt", calls, error)) << error;
    ASSERT_EQ(calls.size(), 21u);
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());

    const ReceiveRun run = RunReceive(&modem);

    EXPECT_EQ(run.exitCode, 0) << run.messages.toStdString();
    const QStringList lines = run.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 21) << run.output.toStdString();
    for (int n = 0; n < 21; ++n)
        EXPECT_EQ(lines[n].split('\t').value(1).toStdString(), calls[n].stationId) << lines[n].toStdString();
    EXPECT_EQ(modem.StoredCallCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReceiveCommand,
    testing::Values(ReceiveCase{"a download without modem exits 0 or stays silent", false, 1, 0, "Cannot detect modem", false},
                    ReceiveCase{"a stored call is not reported on stdout", true, 0, 1, "", false},
                    ReceiveCase{"a program folder without room for data is not used", true, 0, 1, "", true}));

} // namespace
