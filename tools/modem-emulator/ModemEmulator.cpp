/*
 * Runs a ModemDialogue behind the master side of a pseudo-terminal. Start opens the master
 * non-blocking and launches Serve on its own thread. Serve polls for input, feeds it to the
 * dialogue under dialogueMutex and writes the reply through Send. Send, SendPieces, SendPaced and
 * WriteAll only shape how bytes leave: a hold after a marker, random pieces or a fixed pace. The
 * query methods take the same mutex, so they can be called while Serve runs. Stop sets stopping,
 * joins the thread, then closes the master.
 */
#include "ModemEmulator.h"

#include "ModemDialogue.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>

namespace {
constexpr int kPollMs = 20;
constexpr int kPaceMs = 20; // a paced reply leaves in slices this far apart
}

ModemEmulator::ModemEmulator(std::vector<EmulatedCall> calls, ModemOptions options)
    : dialogue(std::make_unique<ModemDialogue>(std::move(calls), options))
    , unevenPieces(options.unevenPieces)
    , bytesPerSecond(options.bytesPerSecond)
    , holdAfter(options.holdAfter)
    , holdMs(options.holdMs)
{
}

ModemEmulator::~ModemEmulator()
{
    Stop();
}

bool ModemEmulator::Start()
{
    // Starting again while running is a no-op.
    if (master >= 0)
        return true;
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0
        || fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
        Stop();
        return false;
    }
    devicePath = name;
    // Cleared so the emulator can be started again after Stop.
    stopping = false;
    server = std::thread(&ModemEmulator::Serve, this);
    return true;
}

void ModemEmulator::Stop()
{
    stopping = true;
    if (server.joinable())
        server.join();
    if (master >= 0)
        close(master);
    master = -1;
}

std::vector<std::string> ModemEmulator::Commands() const
{
    std::lock_guard lock(dialogueMutex);
    return dialogue->Commands();
}

int ModemEmulator::StoredCallCount() const
{
    std::lock_guard lock(dialogueMutex);
    return dialogue->StoredCallCount();
}

std::string ModemEmulator::StoredString(int slot) const
{
    std::lock_guard lock(dialogueMutex);
    return dialogue->StoredString(slot);
}

// Answers whatever arrives until stopped. While no program holds the terminal, the master
// reports a hang-up; the emulator then waits for the next program.
void ModemEmulator::Serve()
{
    char block[4096];
    while (!stopping) {
        std::string unprompted;
        {
            std::lock_guard lock(dialogueMutex);
            unprompted = dialogue->Unprompted();
        }
        pollfd ready { master, POLLIN, 0 };
        // Pending unprompted output shortens the wait to 1 ms so an endless stream keeps flowing;
        // on a timeout or poll error that output, possibly empty, is sent.
        if (poll(&ready, 1, unprompted.empty() ? kPollMs : 1) <= 0) {
            Send(unprompted);
            continue;
        }
        const ssize_t count = read(master, block, sizeof block);
        if (count > 0) {
            std::string reply;
            {
                std::lock_guard lock(dialogueMutex);
                reply = dialogue->Receive(std::string_view(block, count));
            }
            Send(reply);
        } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
            {
                std::lock_guard lock(dialogueMutex);
                dialogue->HangUp();
            }
            // Pauses before polling again so a missing program does not spin the loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
}

// Writes the reply; a reply that holds the text to hold after stops behind it for a while.
bool ModemEmulator::Send(const std::string& bytes)
{
    // With holdAfter "CONNECT", bytes up to and including its first occurrence go out, then a
    // pause of holdMs, then the rest.
    const size_t hold = holdAfter.empty() ? std::string::npos : bytes.find(holdAfter);
    if (hold == std::string::npos)
        return SendPieces(bytes);
    const size_t cut = hold + holdAfter.size();
    if (!SendPieces(bytes.substr(0, cut)))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    return SendPieces(bytes.substr(cut));
}

// Writes the bytes, in uneven pieces with small gaps or at a slow line's pace when asked to.
bool ModemEmulator::SendPieces(const std::string& bytes)
{
    if (bytesPerSecond > 0)
        return SendPaced(bytes);
    if (!unevenPieces)
        return WriteAll(bytes.data(), bytes.size());
    // A fixed seed per thread makes the piece sizes repeat from run to run.
    static thread_local std::minstd_rand random(12345);
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Pieces of 1 to 300 bytes, each followed by a gap of up to 3 ms.
        const size_t piece = std::min<size_t>(bytes.size() - sent, 1 + random() % 300);
        if (!WriteAll(bytes.data() + sent, piece))
            return false;
        sent += piece;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    }
    return true;
}

// A slice every kPaceMs; when the program lets go of the line, the rest is not sent.
bool ModemEmulator::SendPaced(const std::string& bytes)
{
    // At 2400 bytes per second, 2400 * 20 / 1000 gives 48 bytes per slice; below 50 the result is
    // 0, raised to 1.
    const size_t slice = std::max(1, bytesPerSecond * kPaceMs / 1000);
    for (size_t sent = 0; sent < bytes.size(); sent += slice) {
        pollfd line { master, 0, 0 };
        // POLLHUP is reported even with no events requested, which shows the program let go of the
        // line.
        if (stopping || (poll(&line, 1, 0) > 0 && (line.revents & POLLHUP)))
            return false;
        if (!WriteAll(bytes.data() + sent, std::min(slice, bytes.size() - sent)))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPaceMs));
    }
    return true;
}

bool ModemEmulator::WriteAll(const char* bytes, size_t length)
{
    size_t sent = 0;
    // Stopping abandons the write and returns false, since fewer bytes were sent than asked.
    while (sent < length && !stopping) {
        const ssize_t written = write(master, bytes + sent, length - sent);
        if (written > 0) {
            sent += written;
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        pollfd ready { master, POLLOUT, 0 };
        // Waits for room to write; a hang-up abandons the bytes.
        if (poll(&ready, 1, kPollMs) > 0 && (ready.revents & POLLHUP))
            return false;
    }
    return sent == length;
}
