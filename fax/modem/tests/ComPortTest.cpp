// The serial port against pseudo-terminals: the "AT" probe and its retry, raw 8-bit
// transfer, reads that never wait, writes on a closed port, exclusive use.
#include "ComPort.h"
#include "ModemEmulator.h"
#include "ReplyScan.h"
#include "ScriptedModem.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {
// The modem's framing of a result code: CR LF before and after it.
const std::string kOk = "\r\nOK\r\n";

// A script that answers only the first probe, at once, with the echoed command and OK.
ProbeScript AnswerFirstProbe()
{
    return { { { 0, "AT\r" + kOk } } };
}

// Every byte value from 0 to 255 once, in order, so any translated or dropped byte shows.
std::string AllByteValues()
{
    std::string bytes;
    for (int value = 0; value < 256; ++value)
        bytes += static_cast<char>(value);
    return bytes;
}

// Reads from the port until `count` bytes came or about a second passed.
std::string ReadFromPort(CComPort& port, size_t count)
{
    std::string bytes;
    // Polls every 5 ms, at most 200 times, because Read never waits. It may return more than count
    // when more bytes arrived.
    for (int waited = 0; waited < 1000 && bytes.size() < count; waited += 5) {
        char block[80];
        bytes.append(block, port.Read(block, sizeof block));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return bytes;
}

termios DeviceSettings(const ScriptedModem& modem)
{
    termios tio {};
    EXPECT_EQ(tcgetattr(modem.Master(), &tio), 0); // a terminal's master side reports its device side
    return tio;
}
} // namespace

// One probe scenario: the modem's script, what Open must return, and what the modem must have
// received.
struct ProbeCase {
    const char* name;
    ProbeScript script;
    int opened;
    const char* sent;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ProbeCase& probeCase, std::ostream* out)
{
    *out << probeCase.name;
}

class ComPortProbe : public testing::TestWithParam<ProbeCase> {};

// Each case costs up to two probes (about 1.7 s); as separate tests they run side by side.
INSTANTIATE_TEST_SUITE_P(Replies, ComPortProbe,
    testing::Values(ProbeCase { "OkToTheFirstProbe", AnswerFirstProbe(), 1, "AT\r" },
        ProbeCase { "OkToTheSecondProbe", { {}, { { 0, kOk } } }, 1, "AT\rAT\r" },
        ProbeCase { "ErrorToBothProbes", { { { 0, "\r\nERROR\r\n" } }, { { 0, "\r\nERROR\r\n" } } }, 0, "AT\rAT\r" },
        ProbeCase { "NoAnswer", {}, 0, "AT\rAT\r" },
        ProbeCase { "OkSplitBetweenTwoReads", { { { 0, "\r\nO" }, { 950, "K\r\n" } } }, 0, "AT\rAT\r" },
        ProbeCase { "OkOnlyInsideOtherTokens", { { { 0, "\r\nOKAY\r\n" } }, { { 0, "\r\nNOK OK\r\n" } } }, 0, "AT\rAT\r" }),
    [](const testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// The bytes received show the probe count: an OK to the first probe stops at one AT, and anything
// else brings a second. An OK whose K comes 950 ms later, or OK only inside longer tokens, is no
// answer.
TEST_P(ComPortProbe, AcceptsOnlyAWholeOkWithinHalfASecondOfTheFirstOrSecondProbe)
{
    const ProbeCase& test = GetParam();
    ScriptedModem modem(test.script);
    PointPort(1, modem.DevicePath());
    CComPort port;
    EXPECT_EQ(port.Open(1, 57600), test.opened);
    EXPECT_EQ(port.IsOpen(), test.opened == 1);
    EXPECT_EQ(modem.DeviceClosed(), test.opened == 0); // a rejected port is released
    EXPECT_EQ(modem.Received(), test.sent);
}

TEST(ComPortOpen, FailsAtOnceForMissingDevicesNonTerminalsAndPortNumbersBeyondFour)
{
    // A plain file exists but is not a terminal, so this case is kept apart from the missing
    // device.
    const std::filesystem::path plainFile = std::filesystem::temp_directory_path() / "com-port-plain-file";
    std::ofstream(plainFile) << "not a terminal";
    PointPort(2, "/nonexistent/ttyModem");
    PointPort(3, plainFile.string());
    // 0 and 5 lie outside COM1 to COM4; 2 and 3 point at the missing device and at the plain file.
    for (int number : { 0, 2, 3, 5 }) {
        CComPort port;
        EXPECT_EQ(port.Open(number, 57600), 0) << number;
        EXPECT_FALSE(port.IsOpen()) << number;
    }
    std::filesystem::remove(plainFile);
}

TEST(ComPortOpen, ConfiguresRaw8N1AtTheRateAndKeepsItWhenOpenedAgain)
{
    ScriptedModem modem(AnswerFirstProbe());
    PointPort(1, modem.DevicePath());
    CComPort port;
    ASSERT_EQ(port.Open(1, 57600), 1);
    // Reopening at 19200 must neither probe again nor change the rate, which is checked below
    // against 57600.
    EXPECT_EQ(port.Open(1, 19200), 1);
    EXPECT_EQ(modem.Received(), "AT\r"); // no second probe

    const termios tio = DeviceSettings(modem);
    // Expected: 57600 in both directions, 8 data bits, no parity, one stop bit, and modem control
    // lines ignored.
    EXPECT_EQ(cfgetospeed(&tio), B57600);
    EXPECT_EQ(cfgetispeed(&tio), B57600);
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
}

TEST(ComPortTransfer, PassesAll256ByteValuesUntouchedBothWays)
{
    ScriptedModem modem(AnswerFirstProbe());
    PointPort(1, modem.DevicePath());
    CComPort port;
    ASSERT_EQ(port.Open(1, 57600), 1);

    const std::string bytes = AllByteValues();
    // Incoming bytes are checked first, then outgoing ones. The modem's record begins with the
    // probe's "AT\r", hence 3 + 257 bytes awaited.
    modem.Send(bytes);
    EXPECT_EQ(ReadFromPort(port, bytes.size()), bytes);

    EXPECT_EQ(port.Write(bytes.data(), static_cast<int>(bytes.size())), 256);
    EXPECT_EQ(port.WriteByte(0x0D), 1);
    EXPECT_EQ(modem.AwaitReceived(3 + 257), "AT\r" + bytes + "\r"); // nothing echoed, nothing translated
}

TEST(ComPortRead, ReturnsNothingAtOnceWhenNoByteIsWaitingEvenIfOneComesAMomentLater)
{
    ScriptedModem modem(AnswerFirstProbe());
    PointPort(1, modem.DevicePath());
    CComPort port;
    ASSERT_EQ(port.Open(1, 57600), 1);

    // The late bytes arrive 300 ms after the Read, which must already have returned 0.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        modem.Send("late");
    });
    char block[80];
    EXPECT_EQ(port.Read(block, sizeof block), 0);
    later.join();
    EXPECT_EQ(ReadFromPort(port, 4), "late");
    modem.Send("abcdef");
    EXPECT_EQ(ReadFromPort(port, 2).substr(0, 2), "ab"); // a read takes no more than asked
}

TEST(ComPortWrite, GivesUpInsteadOfHangingWhenTheLineTakesNothing)
{
    ScriptedModem modem(AnswerFirstProbe());
    PointPort(1, modem.DevicePath());
    CComPort port;
    ASSERT_EQ(port.Open(1, 57600), 1);
    // With the modem no longer reading, the terminal buffer fills. Write and WriteByte must still
    // return their full counts rather than block.
    modem.StopReading();
    const std::string flood(256 * 1024, 'x'); // far more than the terminal buffers
    EXPECT_EQ(port.Write(flood.data(), static_cast<int>(flood.size())), static_cast<int>(flood.size()));
    EXPECT_EQ(port.WriteByte('y'), 1);
    EXPECT_EQ(port.Close(), 1);
}

TEST(ComPortClose, ClosesOnceLeavesClosedPortsAloneAndSendsNothingWhenClosed)
{
    CComPort neverOpened;
    EXPECT_EQ(neverOpened.Close(), 1);
    EXPECT_EQ(neverOpened.Write("AT\r", 3), 0);
    char block[80];
    EXPECT_EQ(neverOpened.Read(block, sizeof block), 0);

    // Two probe answers, one for each Open of the same device below.
    ScriptedModem modem({ { { 0, kOk } }, { { 0, kOk } } });
    PointPort(1, modem.DevicePath());
    {
        CComPort port;
        ASSERT_EQ(port.Open(1, 57600), 1);
        EXPECT_EQ(port.Close(), 1);
        EXPECT_TRUE(modem.DeviceClosed());
        EXPECT_EQ(port.Close(), 1);
        EXPECT_EQ(port.Write("AT\r", 3), 0);
        // Bytes sent after Close must not be readable through the closed port.
        modem.Send("late");
        EXPECT_EQ(port.Read(block, sizeof block), 0);
        // Reopening shows that Close released the device; this Open sends the second AT.
        ASSERT_EQ(port.Open(1, 57600), 1); // the device is free again for the same program
    }
    EXPECT_TRUE(modem.DeviceClosed()); // the owner's end closes the port
    EXPECT_EQ(modem.Received(), "AT\rAT\r");
}

// A terminal named as a port (/dev/tty) must not be left raw at the modem's rate: the port puts
// back the device's own settings when it closes, whether a modem answered or not.
TEST(ComPortClose, GivesTheDeviceItsOwnTerminalSettingsBack)
{
    for (const bool answered : { true, false }) {
        ScriptedModem modem(answered ? AnswerFirstProbe() : ProbeScript {});
        PointPort(1, modem.DevicePath());
        // The test plays the terminal's owner, giving the device cooked 7E1 settings at 9600
        // bit/s, unlike anything Open sets.
        const int device = open(modem.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(device, 0);
        termios own {};
        ASSERT_EQ(tcgetattr(device, &own), 0);
        own.c_iflag |= ICRNL | IXON;
        own.c_oflag |= OPOST | ONLCR;
        own.c_lflag |= ICANON | ECHO | ISIG;
        own.c_cflag = (own.c_cflag & ~CSIZE) | CS7 | PARENB;
        own.c_cc[VMIN] = 1;
        cfsetispeed(&own, B9600);
        cfsetospeed(&own, B9600);
        ASSERT_EQ(tcsetattr(device, TCSANOW, &own), 0);
        close(device);
        // The baseline is what the device reports, not the struct written, so only the effect of
        // Open and Close is compared.
        const termios before = DeviceSettings(modem);

        CComPort port;
        EXPECT_EQ(port.Open(1, 57600), answered ? 1 : 0);
        port.Close();

        const termios after = DeviceSettings(modem);
        EXPECT_EQ(after.c_iflag, before.c_iflag) << answered;
        EXPECT_EQ(after.c_oflag, before.c_oflag) << answered;
        EXPECT_EQ(after.c_cflag, before.c_cflag) << answered;
        EXPECT_EQ(after.c_lflag, before.c_lflag) << answered;
        EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof before.c_cc), 0) << answered;
        // The 9600 rate must come back as well, not only the flags.
        EXPECT_EQ(cfgetospeed(&after), B9600) << answered;
    }
}

TEST(ComPortOpen, TreatsADeviceHeldElsewhereAsAbsent)
{
    // Two answers, one for each of the two Opens that succeed.
    ScriptedModem modem({ { { 0, kOk } }, { { 0, kOk } } });
    PointPort(1, modem.DevicePath());
    CComPort first;
    CComPort second;
    ASSERT_EQ(first.Open(1, 57600), 1);
    // The second CComPort is refused while the first holds the device, and it sends no probe, as
    // Probes() shows below.
    EXPECT_EQ(second.Open(1, 57600), 0);
    EXPECT_TRUE(first.IsOpen());
    first.Close();
    EXPECT_EQ(second.Open(1, 57600), 1);
    EXPECT_EQ(modem.Probes(), 2);
    second.Close();

    // Another program that holds the device with a lock.
    const int other = open(modem.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(other, 0);
    // An exclusive flock on an outside descriptor must also make Open fail without a probe, so
    // Probes() stays at 2.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(first.Open(1, 57600), 0);
    close(other);
    EXPECT_EQ(modem.Probes(), 2);
}

TEST(ComPortWithEmulator, TwoModemsOnCom2AndCom4AnswerTheirOwnPorts)
{
    // COM2's emulator is given one call and COM4's none, so AT+PCALL=? answers 1 on COM2 and 0 on
    // COM4.
    ModemEmulator com2({ EmulatedCall {} }, {});
    ModemEmulator com4({}, {});
    ASSERT_TRUE(com2.Start());
    ASSERT_TRUE(com4.Start());
    ForgetPorts();
    // COM1 points at a missing device and COM3 is left unset, so only COM2 and COM4 can answer.
    PointPort(1, "/nonexistent/ttyS0");
    PointPort(2, com2.DevicePath());
    PointPort(4, com4.DevicePath());

    const struct {
        int number;
        int baud;
        const char* count;
    } ports[] = { { 2, 57600, "1" }, { 4, 19200, "0" } };
    for (const auto& expected : ports) {
        CComPort port;
        ASSERT_EQ(port.Open(expected.number, expected.baud), 1) << expected.number;
        port.Write("AT+PFAX=1\rAT+PCALL=?\r", 21);
        std::vector<std::string> tokens;
        // Reads for up to about a second until at least five tokens ending in OK have come. Each
        // command is echoed, so echo, answer and OK follow one another.
        for (int waited = 0; waited < 1000 && (tokens.empty() || tokens.back() != "OK" || tokens.size() < 5); waited += 10) {
            char block[80];
            for (const std::string& token : SplitReply(std::string_view(block, port.Read(block, sizeof block))))
                tokens.push_back(token);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(tokens, (std::vector<std::string> { "AT+PFAX=1", "OK", "AT+PCALL=?", expected.count, "OK" })) << expected.number;
    }
    // COM2's emulator must have logged the probe's AT followed by the two commands.
    EXPECT_EQ(com2.Commands(), (std::vector<std::string> { "AT", "AT+PFAX=1", "AT+PCALL=?" }));
    // Cleared again, so later tests do not find these emulator paths.
    ForgetPorts();
}
