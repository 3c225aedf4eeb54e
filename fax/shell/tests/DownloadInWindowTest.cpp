// A download in the window against a slow modem emulator: the window stays alive, the status bar
// shows the fax, the page and its bytes with a bar throughout, a silent modem is told, and Esc,
// the Cancel button or closing the window stop the download without costing a fax.
#include "DataFolder.h"
#include "DownloadLock.h"
#include "FaxDoc.h"
#include "FaxListView.h"
#include "LogFixture.h"
#include "MainFrame.h"
#include "ModalAnswerer.h"
#include "ModemEmulator.h"
#include "Pause.h"
#include "Settings.h"
#include "StringTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

std::vector<EmulatedCall> SampleCalls()
{
    std::vector<EmulatedCall> calls;
    std::string error;
    EXPECT_TRUE(LoadCallManifest(MODEM_SAMPLES_DIR "/calls.txt", calls, error)) << error;
    return calls; // three calls of 2, 0 and 1 pages
}

// What the status bar showed at one moment of a download.
struct Sample {
    bool barVisible;
    bool cancelVisible;
    bool onlyStopEnabled; // every command off but the stop
    QString message;
};

class DownloadInWindowTest : public ::testing::Test {
protected:
    DownloadInWindowTest()
    {
        log.SetPath(dataFolder + kFaxLogName);
        SetPausePercent(20);
    }
    ~DownloadInWindowTest() override
    {
        SetPausePercent(100);
        OpenSettings()->clear();
    }

    // Starts the emulator and opens the window over an empty data folder.
    void Open(ModemOptions options)
    {
        modem = std::make_unique<ModemEmulator>(SampleCalls(), options);
        ASSERT_TRUE(modem->Start());
        OpenSettings()->clear();
        const auto settings = OpenSettings();
        settings->setValue("Ports/COM1", QString::fromStdString(modem->DevicePath()));
        for (int port = 2; port <= 4; ++port)
            settings->setValue(QString("Ports/COM%1").arg(port), QString::fromStdString(folder.File("no-such-port")));
        settings->sync();
        frame = std::make_unique<CMainFrame>(log, document);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        frame->View()->setFocus();
    }

    QString Message() const { return frame->statusBar()->currentMessage(); }

    Sample TakeSample() const
    {
        const auto* bar = frame->statusBar()->findChild<QProgressBar*>();
        const bool commandsOff = std::none_of(
            std::begin(kCommands), std::end(kCommands), [this](int command) { return frame->Action(command)->isEnabled(); });
        return {bar != nullptr && bar->isVisible(), frame->CancelButton()->isVisible(),
                commandsOff && frame->StopAction()->isEnabled(), Message()};
    }

    // Waits until the status bar's message passes `test`; false after `ms`.
    bool AwaitMessage(const std::function<bool(const QString&)>& test, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return test(Message()); }, ms);
    }

    // Waits for the end of the download; how long it took from `since`.
    qint64 AwaitEnd(const QElapsedTimer& since)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->View()->Receiving(); }, 30000));
        return since.elapsed();
    }

    // Every file of the data folder is the log or the file of a record; the records are
    // whole. Returns the records.
    std::vector<FaxRecord> ExpectNoFileWithoutARecord()
    {
        std::vector<FaxRecord> records(static_cast<size_t>(log.GetCount()));
        std::set<std::string> named = {kFaxLogName};
        for (size_t n = 0; n < records.size(); ++n) {
            log.ReadRecord(static_cast<int>(n), &records[n]);
            EXPECT_EQ(records[n].reserved, 0) << "record " << n << " is whole";
            if (records[n].filePath[0] != '\0')
                named.insert(std::filesystem::path(records[n].filePath).filename().string());
        }
        std::set<std::string> present;
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder))
            present.insert(entry.path().filename().string());
        present.insert(kFaxLogName);
        present.erase(kDownloadLockName);
        EXPECT_EQ(present, named);
        return records;
    }

    // The modem was told to delete nothing and keeps every call.
    void ExpectEveryCallInTheModem() const
    {
        const std::vector<std::string> commands = modem->Commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+PKILL"), 0);
        EXPECT_EQ(modem->StoredCallCount(), 3);
    }

    static constexpr int kCommands[] = {ID_RECEIVE, ID_VIEW, ID_PRINT, ID_DELETE, ID_SETUP};
    TempFolder folder;
    const std::string dataFolder = PrepareDataFolderIn(folder.Path(), folder.File("fallback")).path;
    CFaxLog log;
    CFaxDoc document{log, dataFolder};
    std::unique_ptr<ModemEmulator> modem;
    std::unique_ptr<CMainFrame> frame;
};

// A modem that pauses after each CONNECT and sends its pages slowly. The status bar is sampled
// every 100 ms: the bar and the Cancel button are there throughout, the text follows the faxes
// and pages with their bytes. Esc while the third fax's page flows stops the download at once;
// the two faxes stored are kept whole, the third leaves nothing, the modem keeps all three.
TEST_F(DownloadInWindowTest, EscDuringASlowDownloadKeepsTheStoredFaxesAndEveryCallInTheModem)
{
    Open({.bytesPerSecond = 3000, .holdAfter = "CONNECT", .holdMs = 300});
    ModalAnswerer answerer;
    std::vector<Sample> samples;
    QElapsedTimer sinceEsc;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!frame->View()->Receiving() || sinceEsc.isValid())
            return;
        samples.push_back(TakeSample());
        if (Message().startsWith("Fax 3 of 3, page 1: ") && Message().contains(" kB of ")) {
            sinceEsc.start();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
    });
    sampler.start(100);

    QTest::keyClick(frame->View(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(frame->View()->Receiving()) << "Receive returns while the download runs";
    const qint64 stopMs = AwaitEnd(sinceEsc);

    ASSERT_TRUE(sinceEsc.isValid()) << "the third fax's page was never shown";
    EXPECT_LT(stopMs, 1500);
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Stopped);
    EXPECT_EQ(answerer.messages, std::vector<std::string>());
    EXPECT_EQ(frame->StatusNote(), "Download stopped: 2 faxes stored, the modem keeps all its faxes.");
    EXPECT_FALSE(frame->CancelButton()->isVisible());
    EXPECT_EQ(frame->View()->topLevelItemCount(), 2);
    const std::vector<FaxRecord> records = ExpectNoFileWithoutARecord();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].pages, 2);
    EXPECT_EQ(records[1].pages, 0);
    ExpectEveryCallInTheModem();

    ASSERT_GE(samples.size(), 20u);
    const auto shown = [&samples](const QString& text) {
        return std::any_of(samples.begin(), samples.end(), [&text](const Sample& s) { return s.message.startsWith(text); });
    };
    EXPECT_GE(std::count_if(samples.begin(), samples.end(), [](const Sample& s) { return s.barVisible; }),
              static_cast<long>(samples.size() * 9 / 10));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](const Sample& s) { return s.cancelVisible; }));
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](const Sample& s) { return s.onlyStopEnabled; }));
    for (const char* text : {"Connecting to the modem", "Fax 1 of 3, page 1: ", "Fax 1 of 3, page 2: ", "Fax 2 of 3"})
        EXPECT_TRUE(shown(text)) << text;
    std::set<QString> distinct;
    for (const Sample& s : samples)
        distinct.insert(s.message);
    EXPECT_GE(distinct.size(), 8u) << "the bytes of the pages are told as they come";
}

// Closing the window during a download asks first: No keeps downloading, Yes stops the download
// and closes the window once it has ended.
TEST_F(DownloadInWindowTest, ClosingDuringADownloadAsksAndNoKeepsItGoing)
{
    Open({.bytesPerSecond = 4000});
    std::vector<QString> questions;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        questions.push_back(box->text());
        box->button(questions.size() == 1 ? QMessageBox::No : QMessageBox::Yes)->click();
    });
    answer.start(10);

    frame->Action(ID_RECEIVE)->trigger();
    ASSERT_TRUE(AwaitMessage([](const QString& text) { return text.startsWith("Fax 1 of 3, page 1: "); }));
    EXPECT_FALSE(frame->close());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->View()->Receiving());
    ASSERT_TRUE(AwaitMessage([](const QString& text) { return text.startsWith("Fax 3 of 3"); }))
        << "the download went on";
    QElapsedTimer sinceYes;
    sinceYes.start();
    EXPECT_FALSE(frame->close()) << "the window waits for the download to stop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->isVisible(); }, 5000));
    EXPECT_LT(sinceYes.elapsed(), 2000);

    EXPECT_EQ(questions, std::vector<QString>(2, LoadResString(IDS_STOP_AND_CLOSE)));
    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Stopped);
    EXPECT_EQ(ExpectNoFileWithoutARecord().size(), 2u);
    ExpectEveryCallInTheModem();
}

// A modem that falls silent within a page: after a few seconds the status bar says so and
// counts the seconds; the Cancel button ends the wait at once.
TEST_F(DownloadInWindowTest, SilentModemIsToldAndTheCancelButtonEndsTheWait)
{
    Open({.silentAfterPageBytes = 1000});
    ModalAnswerer answerer;
    frame->Action(ID_RECEIVE)->trigger();

    ASSERT_TRUE(AwaitMessage([](const QString& text) { return text.contains(" - waiting for the modem... 4 s"); }))
        << Message().toStdString();
    EXPECT_TRUE(Message().startsWith("Fax 1 of 3, page 1: ")) << Message().toStdString();
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    QTest::mouseClick(frame->CancelButton(), Qt::LeftButton);
    EXPECT_LT(AwaitEnd(sinceCancel), 1500);

    EXPECT_EQ(document.LastOutcome(), CFaxDoc::Outcome::Stopped);
    EXPECT_EQ(answerer.messages, std::vector<std::string>());
    EXPECT_EQ(frame->StatusNote(), "Download stopped: 0 faxes stored, the modem keeps all its faxes.");
    EXPECT_TRUE(ExpectNoFileWithoutARecord().empty());
    ExpectEveryCallInTheModem();
}

} // namespace
