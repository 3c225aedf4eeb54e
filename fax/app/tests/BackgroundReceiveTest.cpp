// "fax receive --background" as a timer runs it: a copy of `fax` in a private folder (its data
// folder beside it, and a stand-in viewer that records how it is started before it runs the
// real one) against the modem emulator, without a display and, unless a test starts a private
// one, without a session bus; the actions chosen for new faxes.
#include "DownloadLock.h"
#include "LogFixture.h"
#include "ModemEmulator.h"
#include "Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kNoDevice = "/nonexistent/tty";

struct FaxRun {
    int exitCode = -1;
    std::string output;
    std::string messages;
};

std::vector<EmulatedCall> SampleCalls()
{
    std::vector<EmulatedCall> calls;
    std::string error;
    EXPECT_TRUE(LoadCallManifest(MODEM_SAMPLES_DIR "/calls.txt", calls, error)) << error;
    return calls;
}

// The lines of a file; none when it is missing.
QStringList Lines(const std::string& path)
{
    return QString::fromStdString(ReadBytes(path)).split('\n', Qt::SkipEmptyParts);
}

// Waits a few seconds for a file that a program started without waiting writes.
QStringList LinesOnceWritten(const std::string& path)
{
    for (int wait = 0; wait < 100 && !std::filesystem::exists(path); ++wait)
        QThread::msleep(50);
    QThread::msleep(50);
    return Lines(path);
}

// The pages of a PDF file as pdfinfo (poppler) counts them; -1 when it cannot.
int PdfPageCount(const std::string& pdf)
{
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {QString::fromStdString(pdf)});
    if (!pdfinfo.waitForFinished(30000) || pdfinfo.exitCode() != 0)
        return -1;
    for (const QString& line : QString::fromLocal8Bit(pdfinfo.readAllStandardOutput()).split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A session bus of the test's own (dbus-daemon) that anyone may use, with no services to start,
// and on it, when asked, the stand-in notification service.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const TempFolder& folder)
        : folder(folder)
    {
        WriteBytes(folder.File("bus.conf"),
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:path="
                       + folder.File("bus") + "</listen>"
                       "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                       "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                       "</busconfig>\n");
        daemon.start("dbus-daemon", {"--config-file=" + QString::fromStdString(folder.File("bus.conf")), "--nofork",
                                     "--print-address"});
        if (daemon.waitForReadyRead(10000))
            address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        for (QProcess* process : {&service, &daemon}) {
            process->kill();
            process->waitForFinished();
        }
    }

    const QString& Address() const { return address; }

    // Starts the notification service, which invokes `invokedKey` of each notification, or
    // closes it when that is empty.
    bool StartNotificationService(const QString& invokedKey = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        service.setProcessEnvironment(environment);
        QStringList arguments {QString::fromStdString(RecordFile())};
        if (!invokedKey.isEmpty())
            arguments << "--invoke" << invokedKey;
        service.start(NOTIFICATION_SERVICE, arguments);
        return service.waitForReadyRead(10000) && service.readLine().trimmed() == "ready";
    }

    // The Notify calls that the service took.
    std::vector<QJsonObject> Notifications() const
    {
        std::vector<QJsonObject> calls;
        for (const QString& line : Lines(RecordFile()))
            calls.push_back(QJsonDocument::fromJson(line.toUtf8()).object());
        return calls;
    }

private:
    std::string RecordFile() const { return folder.File("notifications"); }

    const TempFolder& folder;
    QProcess daemon;
    QProcess service;
    QString address;
};

class BackgroundReceiveTest : public testing::Test {
protected:
    BackgroundReceiveTest()
    {
        std::filesystem::copy_file(FAX_PROGRAM, program.File("fax"));
        // The viewer beside fax: it records its arguments, prints nowhere, and leaves the rest
        // to the real viewer.
        WriteBytes(program.File("pagora"), "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + ViewerCalls()
                                               + "'\n[ \"$1\" = --print ] && exit 0\n[ \"$1\" = --export-pdf ] || exit 0\n"
                                               + "exec '" PAGORA_PROGRAM "' \"$@\"\n");
        std::filesystem::permissions(program.File("pagora"), std::filesystem::perms::owner_all);
        OpenSettings()->clear();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + program.File("no-bus")));
    }
    ~BackgroundReceiveTest() override { OpenSettings()->clear(); }

    // COM1 is the modem's terminal, the other ports name no device.
    static void PointAt(const ModemEmulator& modem)
    {
        auto settings = OpenSettings();
        settings->setValue("Ports/COM1", QString::fromStdString(modem.DevicePath()));
        for (int port = 2; port <= 4; ++port)
            settings->setValue(QStringLiteral("Ports/COM%1").arg(port), kNoDevice);
    }

    std::unique_ptr<QProcess> Start(const QStringList& arguments = {"receive", "--background"})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QString::fromStdString(program.File("fax")), arguments);
        return process;
    }

    static FaxRun Finish(QProcess& process)
    {
        FaxRun run;
        if (!process.waitForFinished(60000))
            return run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.output = process.readAllStandardOutput().toStdString();
        run.messages = process.readAllStandardError().toStdString();
        return run;
    }

    FaxRun RunBackground() { return Finish(*Start()); }

    std::string ViewerCalls() const { return home.File("viewer-calls"); }
    std::string DataFolder() const { return program.File("data/"); }
    std::string LogPath() const { return DataFolder() + "kelfax.dat"; }

    std::vector<std::string> FaxFiles() const
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
            if (entry.path().extension() == ".tif")
                files.push_back(entry.path().string());
        return files;
    }

    std::vector<FaxRecord> LogRecords() const
    {
        const std::string bytes = ReadBytes(LogPath());
        std::vector<FaxRecord> records(bytes.size() / sizeof(FaxRecord));
        std::memcpy(records.data(), bytes.data(), records.size() * sizeof(FaxRecord));
        return records;
    }

    TempFolder program;
    TempFolder home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(BackgroundReceiveTest, NothingToFetchPrintsNothingAndSucceeds)
{
    ModemEmulator modem({});
    ASSERT_TRUE(modem.Start());
    PointAt(modem);

    const FaxRun run = RunBackground();

    EXPECT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(modem.Commands().back(), "AT+PFAX=0");
}

// The port held by another program, or the data folder's download lock held by the window's
// Receive: the check ends at once and quietly, the modem unasked and the log untouched.
TEST_F(BackgroundReceiveTest, BusyPortOrRunningDownloadEndsQuietlyWithoutTouchingTheLog)
{
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    PointAt(modem);
    std::filesystem::create_directory(DataFolder());
    const std::string logBytes = RecordBytes(MakeRecord(0, DataFolder() + "earlier.tif"));
    WriteBytes(LogPath(), logBytes);
    struct stat before {};
    ASSERT_EQ(stat(LogPath().c_str(), &before), 0);

    const struct {
        const char* holder;
        std::function<std::shared_ptr<void>()> hold;
    } cases[] = {
        {"another program holds the port",
         [&modem]() -> std::shared_ptr<void> {
             const int fd = open(modem.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
             EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
             return std::shared_ptr<void>(nullptr, [fd](void*) { close(fd); });
         }},
        {"the window downloads", [this] { return std::make_shared<DownloadLock>(DataFolder()); }},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<void> held = c.hold();

        const FaxRun run = RunBackground();

        EXPECT_EQ(run.exitCode, 0) << c.holder << run.messages;
        EXPECT_EQ(run.output, "") << c.holder;
        EXPECT_EQ(run.messages, "") << c.holder;
        EXPECT_TRUE(modem.Commands().empty()) << c.holder;
        EXPECT_EQ(ReadBytes(LogPath()), logBytes) << c.holder;
        struct stat after {};
        ASSERT_EQ(stat(LogPath().c_str(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.holder;
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.holder;
    }
    EXPECT_EQ(modem.StoredCallCount(), 3);
}

// Two checks that a timer and a login start at the same moment: one downloads, the other steps
// back; every call is stored once.
TEST_F(BackgroundReceiveTest, TwoChecksStartedTogetherStoreEachCallOnce)
{
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    PointAt(modem);

    const std::unique_ptr<QProcess> first = Start();
    const std::unique_ptr<QProcess> second = Start();
    const FaxRun runs[] = {Finish(*first), Finish(*second)};

    int lines = 0;
    for (const FaxRun& run : runs) {
        EXPECT_EQ(run.exitCode, 0) << run.messages;
        EXPECT_EQ(run.messages, "");
        lines += static_cast<int>(std::count(run.output.begin(), run.output.end(), '\n'));
    }
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(std::filesystem::file_size(LogPath()), 3 * sizeof(FaxRecord));
    EXPECT_EQ(FaxFiles().size(), 2u);
    EXPECT_EQ(modem.StoredCallCount(), 0);
}

// The notification names the sender and the pages and, on a display, offers View, which opens
// the fax in the viewer and marks it read; nothing else of the viewer is started.
TEST_F(BackgroundReceiveTest, NotificationTellsTheNewFaxAndItsViewOpensIt)
{
    PrivateSessionBus bus(home);
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(bus.StartNotificationService("default"));
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    environment.insert("DISPLAY", ":99"); // the desktop session's, for the (stand-in) viewer
    std::vector<EmulatedCall> calls = SampleCalls();
    calls.resize(1);
    ModemEmulator modem(calls);
    ASSERT_TRUE(modem.Start());
    PointAt(modem);

    const FaxRun run = RunBackground();

    ASSERT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_EQ(run.messages, "");
    const std::vector<QJsonObject> notifications = bus.Notifications();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0]["summary"].toString(), "New fax from +1 555 0100, 2 pages");
    EXPECT_TRUE(notifications[0]["body"].toString().startsWith("Received ")) << notifications[0]["body"].toString().toStdString();
    EXPECT_TRUE(notifications[0]["actions"].toArray().contains("View"));
    EXPECT_EQ(notifications[0]["app"].toString(), "Quenmar");
    ASSERT_EQ(FaxFiles().size(), 1u);
    EXPECT_EQ(LinesOnceWritten(ViewerCalls()), QStringList {QString::fromStdString(FaxFiles()[0])});
    ASSERT_EQ(LogRecords().size(), 1u);
    EXPECT_EQ(LogRecords()[0].unread, 0) << "viewed";
}

// Without a session bus, or on a bus without a notification service, the faxes are stored all
// the same and nothing is said.
TEST_F(BackgroundReceiveTest, WithoutBusOrNotificationServiceTheDownloadStillSucceeds)
{
    PrivateSessionBus bus(home);
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    for (const QString& address : {"unix:path=" + QString::fromStdString(home.File("no-bus")), bus.Address()}) {
        std::vector<EmulatedCall> calls = SampleCalls();
        calls.resize(1);
        calls[0].duration = address.size(); // another call each time, not one stored already
        ModemEmulator modem(calls);
        ASSERT_TRUE(modem.Start());
        PointAt(modem);
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);

        const FaxRun run = RunBackground();

        EXPECT_EQ(run.exitCode, 0) << address.toStdString() << run.messages;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        EXPECT_EQ(run.messages, "") << address.toStdString();
        EXPECT_EQ(modem.StoredCallCount(), 0);
    }
    EXPECT_EQ(LogRecords().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(ViewerCalls()));
}

// Every action on each new fax with pages: printed through the viewer, copied as a PDF file of
// one page per fax page, and handed to the user's command with its three arguments exactly as
// they are, a sender with blanks and quotes included. None marks a fax read.
TEST_F(BackgroundReceiveTest, ActionsPrintCopyAsPdfAndRunTheCommandOnEachNewFax)
{
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
    const std::string command = home.File("command");
    WriteBytes(command, "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" >> '" + home.File("command-arguments") + "'\n");
    std::filesystem::permissions(command, std::filesystem::perms::owner_all);
    std::vector<EmulatedCall> calls = SampleCalls();
    calls[0].stationId = "Anna \"B\" O'Neil  {x}";
    ModemOptions unquoted;
    unquoted.quotedStationId = false;
    ModemEmulator modem(calls, unquoted);
    ASSERT_TRUE(modem.Start());
    PointAt(modem);
    {
        auto settings = OpenSettings();
        settings->setValue("NewFaxes/Print", true);
        settings->setValue("NewFaxes/SavePdf", true);
        settings->setValue("NewFaxes/PdfFolder", QString::fromStdString(home.File("copies")));
        settings->setValue("NewFaxes/RunCommand", true);
        settings->setValue("NewFaxes/Command", QString::fromStdString("'" + command + "' {file} {sender} {pages}"));
    }

    const FaxRun run = RunBackground();

    ASSERT_EQ(run.exitCode, 0) << run.messages;
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), 3u);
    const std::string faxes[] = {records[0].filePath, records[2].filePath};
    const std::string senders[] = {"Anna \"B\" O'Neil  {x}", "Halvane Office Fax01"};
    const std::string pages[] = {"2", "1"};
    std::string expected;
    for (int fax = 0; fax < 2; ++fax)
        expected += std::string("3") + '\0' + faxes[fax] + '\0' + senders[fax] + '\0' + pages[fax] + '\0';
    EXPECT_EQ(ReadBytes(home.File("command-arguments")), expected);
    EXPECT_NE(run.messages.find("ended with exit status 0"), std::string::npos) << run.messages;

    const QStringList viewerCalls = Lines(ViewerCalls());
    for (const std::string& fax : faxes)
        EXPECT_TRUE(viewerCalls.contains(QString::fromStdString("--print " + fax))) << viewerCalls.join('\n').toStdString();
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(home.File("copies")))
        copies.push_back(entry.path().string());
    std::sort(copies.begin(), copies.end());
    ASSERT_EQ(copies.size(), 2u) << run.messages;
    const struct {
        const char* sender;
        int pages;
    } pdfs[] = {{" Anna \"B\" O'Neil  {x}.pdf", 2}, {" Halvane Office Fax01.pdf", 1}};
    for (int copy = 0; copy < 2; ++copy) {
        EXPECT_TRUE(copies[copy].ends_with(pdfs[copy].sender)) << copies[copy];
        EXPECT_EQ(PdfPageCount(copies[copy]), pdfs[copy].pages) << copies[copy];
    }
    for (const FaxRecord& record : records)
        EXPECT_EQ(record.unread, 1);
}

// A command that fails leaves its fax stored and unread; its exit status goes to standard error
// and the failure into the notification.
TEST_F(BackgroundReceiveTest, FailingCommandLeavesTheFaxUnreadAndIsToldInTheNotification)
{
    PrivateSessionBus bus(home);
    ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon did not start";
    ASSERT_TRUE(bus.StartNotificationService());
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    const std::string command = home.File("failing");
    WriteBytes(command, "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(command, std::filesystem::perms::owner_all);
    ModemEmulator modem(SampleCalls());
    ASSERT_TRUE(modem.Start());
    PointAt(modem);
    OpenSettings()->setValue("NewFaxes/RunCommand", "yes");
    OpenSettings()->setValue("NewFaxes/Command", QString::fromStdString(command + " {file}"));

    const FaxRun run = RunBackground();

    ASSERT_EQ(run.exitCode, 0) << run.messages;
    EXPECT_NE(run.messages.find("failed (exit status 3)"), std::string::npos) << run.messages;
    const std::vector<FaxRecord> records = LogRecords();
    ASSERT_EQ(records.size(), 3u);
    for (const FaxRecord& record : records)
        EXPECT_EQ(record.unread, 1);
    EXPECT_EQ(FaxFiles().size(), 2u);
    const std::vector<QJsonObject> notifications = bus.Notifications();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0]["summary"].toString(), "3 new faxes");
    const QString body = notifications[0]["body"].toString();
    EXPECT_EQ(body.count("failed (exit status 3)"), 2) << body.toStdString();
    EXPECT_TRUE(body.startsWith("+1 555 0100, 2 pages\n+44 20 7946 0000, 0 pages\nHalvane Office Fax01, 1 page\n"))
        << body.toStdString();
}

} // namespace
