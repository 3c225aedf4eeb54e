// A pseudo-terminal whose far end the test scripts: it answers each "AT\r" probe with the
// pieces given for it (each after its delay), records every byte the port sends, and lets
// the test send bytes of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ReplyPiece {
    int delayMs; // after the probe arrived
    std::string bytes;
};
using ProbeScript = std::vector<std::vector<ReplyPiece>>; // one entry per probe; missing: silence

class ScriptedModem {
public:
    explicit ScriptedModem(ProbeScript script);
    ~ScriptedModem();

    const std::string& DevicePath() const { return devicePath; }
    int Master() const { return master; }

    std::string Received();
    int Probes();
    void Send(const std::string& bytes);
    // True while no program holds the terminal's device side.
    bool DeviceClosed() const;
    // Waits up to one second for `count` bytes in all from the port.
    std::string AwaitReceived(size_t count);
    // From now on the modem takes nothing more from the line, so the port's writes back up.
    void StopReading() { reading = false; }

private:
    void Run();

    struct Due {
        std::chrono::steady_clock::time_point when;
        std::string bytes;
    };
    ProbeScript script;
    int master = -1;
    std::string devicePath;
    std::mutex mutex;
    std::string received;
    int probes = 0;
    std::vector<Due> due;
    std::atomic<bool> stopping { false };
    std::atomic<bool> reading { true };
    std::thread responder;
};
