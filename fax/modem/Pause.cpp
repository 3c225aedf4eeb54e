/*
 * Waits in slices of at most 20 ms, scaling every length by one process-wide percentage. Before
 * each slice it calls the installed hook and checks the stop flag.
 */
#include "Pause.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
std::function<void()>& pauseHook()
{
    static std::function<void()> hook;
    return hook;
}

std::atomic<int> pausePercent{100};
} // namespace

void SetPausePercent(int percent)
{
    pausePercent = percent;
}

void SetPauseHook(std::function<void()> hook)
{
    pauseHook() = std::move(hook);
}

void Pause(int milliseconds, const StopFlag* stop)
{
    using namespace std::chrono;
    // A shortened pause still lasts a millisecond, so a polling loop never spins.
    const int scaled = milliseconds > 0 ? std::max(1, milliseconds * pausePercent / 100) : 0;
    const auto end = steady_clock::now() + std::chrono::milliseconds(scaled);
    while (true) {
        if (pauseHook())
            pauseHook()();
        const auto left = end - steady_clock::now();
        if (left <= steady_clock::duration::zero() || (stop != nullptr && stop->load()))
            return;
        // Short slices keep the hook running often and let a set stop flag end the pause within
        // about 20 ms.
        std::this_thread::sleep_for(std::min<steady_clock::duration>(left, 20ms));
    }
}
