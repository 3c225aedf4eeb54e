/*
 * Runs a pseudo-terminal whose far end answers like a modem. The constructor opens the master side
 * and starts a responder thread, which loops in Run until the destructor sets stopping. Each pass
 * polls the master for up to 2 ms and appends incoming bytes to received. On each "AT\r" it
 * schedules that probe's script entry, then writes every queued piece whose time has come. Send
 * and the accessors share due, received and probes with the thread under the mutex.
 */
#include "ScriptedModem.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

ScriptedModem::ScriptedModem(ProbeScript script)
    : script(std::move(script))
{
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = "";
    // If any step fails, devicePath stays empty and the responder thread is started all the same.
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 && ptsname_r(master, name, sizeof name) == 0)
        devicePath = name;
    responder = std::thread(&ScriptedModem::Run, this);
}

ScriptedModem::~ScriptedModem()
{
    stopping = true;
    // The thread is joined before the descriptor is closed, so Run never polls or writes a closed
    // master.
    responder.join();
    close(master);
}

std::string ScriptedModem::Received()
{
    std::lock_guard lock(mutex);
    return received;
}

int ScriptedModem::Probes()
{
    std::lock_guard lock(mutex);
    return probes;
}

void ScriptedModem::Send(const std::string& bytes)
{
    std::lock_guard lock(mutex);
    due.push_back({ std::chrono::steady_clock::now(), bytes });
}

bool ScriptedModem::DeviceClosed() const
{
    pollfd ready { master, 0, 0 };
    return poll(&ready, 1, 0) == 1 && (ready.revents & POLLHUP);
}

std::string ScriptedModem::AwaitReceived(size_t count)
{
    // Checks in 5 ms steps, 200 of them at most, and returns whatever has arrived even when it is
    // shorter than count.
    for (int waited = 0; waited < 1000 && Received().size() < count; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Received();
}

void ScriptedModem::Run()
{
    using namespace std::chrono;
    while (!stopping) {
        // With reading off, the poll asks for no events, so nothing is taken from the line;
        // POLLHUP can still be reported.
        pollfd ready { master, short(reading ? POLLIN : 0), 0 };
        if (poll(&ready, 1, 2) == 1 && (ready.revents & POLLIN)) {
            char block[1024];
            const ssize_t count = read(master, block, sizeof block);
            std::lock_guard lock(mutex);
            for (ssize_t i = 0; i < count; ++i) {
                received += block[i];
                // Tested after every byte, so a probe split across reads is still seen, and two
                // probes in one read schedule both entries.
                if (!std::string_view(received).ends_with("AT\r"))
                    continue;
                // Probes beyond the script get no answer but are still counted.
                if (size_t(probes) < script.size())
                    for (const ReplyPiece& piece : script[probes])
                        due.push_back({ steady_clock::now() + milliseconds(piece.delayMs), piece.bytes });
                ++probes;
            }
        } else if (ready.revents & POLLHUP) {
            std::this_thread::sleep_for(milliseconds(2));
        }
        std::lock_guard lock(mutex);
        const auto now = steady_clock::now();
        // Pieces are written in queue order once due; pieces not yet due stay for a later pass.
        // The write's result is not checked.
        for (auto it = due.begin(); it != due.end();) {
            if (it->when > now) {
                ++it;
                continue;
            }
            [[maybe_unused]] const ssize_t written = write(master, it->bytes.data(), it->bytes.size());
            it = due.erase(it);
        }
    }
}
