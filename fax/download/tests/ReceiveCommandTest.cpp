// "fax receive" as a user runs it: a copy of the program in a private folder (its data folder
// goes beside it), the modem emulator on a pseudo-terminal, settings in a private folder.
#include "ModemEmulator.h"
#include "Settings.h"
#include "TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include <sys/resource.h>
#include <sys/stat.h>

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

// What a run may change: the data folder before it starts (given its path), the process's
// limits and umask, and what happens while it runs.
struct RunSetup {
    std::function<void(const std::string& dataFolder)> prepare = [](const std::string&) {};
    std::function<void()> inChild = [] {};
    std::function<void(QProcess& process, const std::string& dataFolder)> whileRunning
        = [](QProcess&, const std::string&) {};
};

ReceiveRun RunReceive(const ModemEmulator* modem, bool dataBlocked = false, const RunSetup& setup = {})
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
    setup.prepare(run.dataFolder);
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
    process.setChildProcessModifier(setup.inChild);
    process.start(QString::fromStdString(fax), {"receive"});
    setup.whileRunning(process, run.dataFolder);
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

std::vector<EmulatedCall> SampleCalls()
{
    std::vector<EmulatedCall> calls;
    std::string error;
    EXPECT_TRUE(LoadCallManifest(MODEM_SAMPLES_DIR "/calls.txt", calls, error)) << error;
    return calls;
}

mode_t ModeOf(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// A full disk (here a file size limit that stops the first fax's second page) leaves no file
// and no record of the call; the failure names the file and the reason, and the modem keeps
// every call.
TEST(ReceiveCommandFaults, FullDiskLeavesNoFileAndNoRecordAndFails)
{
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    RunSetup setup;
    setup.inChild = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit {4000, 4000};
        setrlimit(RLIMIT_FSIZE, &limit);
    };

    const ReceiveRun run = RunReceive(&modem, false, setup);

    EXPECT_EQ(run.exitCode, 3) << run.messages.toStdString();
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(run.messages.contains(QString::fromStdString("The fax file " + run.dataFolder)))
        << run.messages.toStdString();
    EXPECT_TRUE(run.messages.contains(".tif.part could not be written (File too large)")) << run.messages.toStdString();
    for (const auto& entry : std::filesystem::directory_iterator(run.dataFolder))
        EXPECT_TRUE(entry.path().filename() == "kelfax.dat" || entry.path().filename() == "kelfax.lock")
            << entry.path();
    EXPECT_FALSE(std::filesystem::exists(run.dataFolder + "kelfax.dat")
                 && std::filesystem::file_size(run.dataFolder + "kelfax.dat") > 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

// Under the usual umask 022 others could read every fax: the data folder, the faxes, the log
// and the download lock are the user's alone, and an existing folder and log that others could
// read become so.
TEST(ReceiveCommandFaults, FaxesAreReadableByTheirOwnerAloneWhateverTheUmask)
{
    std::vector<EmulatedCall> calls = SampleCalls();
    calls.resize(1);
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    RunSetup setup;
    setup.prepare = [](const std::string& dataFolder) {
        std::filesystem::create_directory(dataFolder);
        chmod(dataFolder.c_str(), 0755);
        WriteBytes(dataFolder + "kelfax.dat", "");
        chmod((dataFolder + "kelfax.dat").c_str(), 0644);
    };
    setup.inChild = [] { umask(022); };

    const ReceiveRun run = RunReceive(&modem, false, setup);

    ASSERT_EQ(run.exitCode, 0) << run.messages.toStdString();
    EXPECT_EQ(ModeOf(run.dataFolder), 0700u);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(run.dataFolder)) {
        EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
        ++files;
    }
    EXPECT_EQ(files, 3) << "the log, the download lock and the fax";
}

// A station identification with a right-to-left override would print as another name.
TEST(ReceiveCommandFaults, StationIdWithABidirectionalOverrideIsPrintedWithItReplaced)
{
    ModemEmulator modem({{"\xe2\x80\xae" "gnp.exe", 30, 0, {}}});
    ASSERT_TRUE(modem.Start());

    const ReceiveRun run = RunReceive(&modem);

    EXPECT_EQ(run.exitCode, 0) << run.messages.toStdString();
    EXPECT_EQ(run.output.split('\t').value(1).toStdString(), "?gnp.exe") << run.output.toStdString();
}

struct SignalCase {
    const char* name;
    int signal;
    bool afterFirstRecord; // else while the second page of the first fax flows
    size_t records;
};

void PrintTo(const SignalCase& signalCase, std::ostream* out)
{
    *out << signalCase.name;
}

class ReceiveCommandSignal : public testing::TestWithParam<SignalCase> {};

// Waits up to ten seconds for `condition`, looking every 10 ms.
bool WaitFor(const std::function<bool()>& condition)
{
    for (int waited = 0; waited < 10000; waited += 10) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool HoldsPart(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".part")
            return true;
    return false;
}

// Ctrl+C (or SIGTERM) mid-page or between two calls stops the download: exit status 130, the
// faxes stored before are whole, no file without a record, the modem asked to delete nothing.
TEST_P(ReceiveCommandSignal, StopsTheDownloadAndExits130LeavingNoFileWithoutARecord)
{
    const SignalCase& c = GetParam();
    ModemEmulator modem(SampleCalls(), {.bytesPerSecond = 2000});
    ASSERT_TRUE(modem.Start());
    RunSetup setup;
    setup.whileRunning = [&c](QProcess& process, const std::string& dataFolder) {
        const std::string log = dataFolder + "kelfax.dat";
        if (c.afterFirstRecord)
            ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(log) && std::filesystem::file_size(log) > 0; }));
        else {
            ASSERT_TRUE(WaitFor([&] { return HoldsPart(dataFolder); })) << "the first page is stored";
            std::this_thread::sleep_for(std::chrono::milliseconds(800)); // the second page flows
        }
        kill(static_cast<pid_t>(process.processId()), c.signal);
    };

    const ReceiveRun run = RunReceive(&modem, false, setup);

    EXPECT_EQ(run.exitCode, 130) << run.messages.toStdString();
    EXPECT_EQ(static_cast<size_t>(run.output.count('\n')), c.records) << run.output.toStdString();
    EXPECT_TRUE(run.messages.contains(QString("Download stopped: %1 fax").arg(c.records))) << run.messages.toStdString();
    std::set<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(run.dataFolder))
        present.insert(entry.path().filename().string());
    present.erase("kelfax.dat");
    present.erase("kelfax.lock");
    EXPECT_EQ(present.size(), c.records) << "only the fax files of the records";
    for (const std::string& name : present)
        EXPECT_TRUE(run.output.contains(QString::fromStdString(name))) << name;
    const std::vector<std::string> commands = modem.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+PKILL"), 0);
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Signals, ReceiveCommandSignal,
                         testing::Values(SignalCase{"CtrlCMidPage", SIGINT, false, 0},
                                         SignalCase{"TermBetweenCalls", SIGTERM, true, 1}),
                         [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ReceiveCommand,
    testing::Values(ReceiveCase{"a download without modem exits 0 or stays silent", false, 1, 0, "Cannot detect modem", false},
                    ReceiveCase{"a stored call is not reported on stdout", true, 0, 1, "", false},
                    ReceiveCase{"a program folder without room for data is not used", true, 0, 1, "", true}));

} // namespace
