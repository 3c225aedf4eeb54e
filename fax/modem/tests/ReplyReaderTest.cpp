// The timed reply reader against a pseudo-terminal: a reply read whole across reads, the
// silence and time limits, and a stop that ends every wait at once.
#include "ComPort.h"
#include "ReplyReader.h"
#include "ScriptedModem.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class ReplyReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        PointPort(1, modem.DevicePath());
        ASSERT_EQ(port.Open(1, 57600), 1);
    }
    void TearDown() override
    {
        talking = false;
        if (talker.joinable())
            talker.join();
    }

    // From now on the modem sends a line every 20 ms, without end.
    void TalkWithoutEnd()
    {
        talking = true;
        talker = std::thread([this] {
            while (talking) {
                modem.Send("RING\r\n");
                std::this_thread::sleep_for(milliseconds(20));
            }
        });
    }

    ScriptedModem modem{{{{0, "\r\nOK\r\n"}}}};
    CComPort port;
    StopFlag stop{false};
    std::atomic<bool> talking{false};
    std::thread talker;
};

TEST_F(ReplyReaderTest, ReadsAReplyWholeAcrossReadsAfterTheTextGivenFirst)
{
    std::vector<std::string> others;
    ReplyScanner reply({"OK", "ERROR"}, [&others](std::string_view line) { others.emplace_back(line); });
    modem.Send("\r\n+FTIME: 4");
    std::thread rest([this] {
        std::this_thread::sleep_for(milliseconds(100));
        modem.Send("5\r\nO");
        std::this_thread::sleep_for(milliseconds(100));
        modem.Send("K\r\n");
    });
    EXPECT_EQ(ReplyReader(port).ReadReply(reply, "+FCON\r\n", 80, 1000, 5000), 0);
    rest.join();
    EXPECT_EQ(others, (std::vector<std::string>{"+FCON", "+FTIME: 45"}));

    ReplyScanner given({"OK", "ERROR"});
    modem.Send("\r\nOK\r\n");
    EXPECT_EQ(ReplyReader(port).ReadReply(given, "\r\nERROR\r\n", 80, 1000, 5000), 1) << "no read needed";
}

struct LimitCase {
    const char* name;
    bool talks;     // the modem keeps sending lines that end nothing
    int silenceMs;
    int limitMs;
    int atLeastMs;  // how long the reader waits before it gives up
};

TEST_F(ReplyReaderTest, GivesUpWhenTheModemStaysSilentOrTheReplyTakesTooLong)
{
    const LimitCase cases[] = {
        {"silent, nothing may wait", false, 0, 5000, 0},
        {"silent past the silence limit", false, 300, 5000, 300},
        {"talking past the time limit", true, 1000, 400, 400},
    };
    for (const LimitCase& c : cases) {
        if (c.talks)
            TalkWithoutEnd();
        ReplyScanner reply({"OK"});
        const auto start = Clock::now();
        EXPECT_EQ(ReplyReader(port, &stop).ReadReply(reply, {}, 80, c.silenceMs, c.limitMs), ReplyReader::kSilent)
            << c.name;
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, milliseconds(c.atLeastMs)) << c.name;
        EXPECT_LT(waited, milliseconds(c.atLeastMs + 1000)) << c.name;
    }
}

struct StopCase {
    const char* name;
    bool talks;
    std::function<int(CComPort& port, const StopFlag& stop)> wait; // the wait under test; its result
};

// A stop that is set already keeps even waiting bytes from being read. One that comes 200 ms
// into a wait that would last ten seconds ends the wait at once, however the modem behaves.
TEST_F(ReplyReaderTest, StopEndsEveryWaitAtOnce)
{
    stop = true;
    modem.Send("waiting");
    std::this_thread::sleep_for(milliseconds(100));
    char block[80];
    EXPECT_EQ(ReplyReader(port, &stop).Read(block, sizeof block, 1000), ReplyReader::kStopped);
    EXPECT_EQ(ReplyReader(port).Read(block, sizeof block, 1000), 7) << "the bytes are still there";

    const StopCase cases[] = {
        {"read while the modem is silent", false,
         [](CComPort& port, const StopFlag& stop) {
             char block[80];
             return ReplyReader(port, &stop).Read(block, sizeof block, 10000);
         }},
        {"pause", false,
         [](CComPort&, const StopFlag& stop) {
             Pause(10000, &stop);
             return ReplyReader::kStopped;
         }},
        {"reply while the modem talks", true,
         [](CComPort& port, const StopFlag& stop) {
             ReplyScanner reply({"OK"});
             return ReplyReader(port, &stop).ReadReply(reply, {}, 80, 10000, 10000);
         }},
    };
    for (const StopCase& c : cases) {
        stop = false;
        if (c.talks)
            TalkWithoutEnd();
        std::thread stopper([this] {
            std::this_thread::sleep_for(milliseconds(200));
            stop = true;
        });
        const auto start = Clock::now();
        EXPECT_EQ(c.wait(port, stop), ReplyReader::kStopped) << c.name;
        EXPECT_LT(Clock::now() - start, milliseconds(1000)) << c.name;
        stopper.join();
    }
}

} // namespace
