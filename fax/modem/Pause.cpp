#include "Pause.h"

#include <chrono>
#include <thread>

namespace {
std::function<void()>& pauseHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void SetPauseHook(std::function<void()> hook)
{
    pauseHook() = std::move(hook);
}

void Pause(int milliseconds)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (true) {
        if (pauseHook())
            pauseHook()();
        const auto left = end - steady_clock::now();
        if (left <= steady_clock::duration::zero())
            return;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(left, 20ms));
    }
}
