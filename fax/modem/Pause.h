// The fixed pauses of the modem dialogue. While one runs, the window may repaint (paint
// events only, never user input), so the desktop does not mark the program as hung.
#pragma once

#include <atomic>
#include <functional>

// A request to stop a dialogue with the modem. It is set from another thread or from a signal
// handler, so it is a lock-free atomic, and every wait for the modem looks at it.
using StopFlag = std::atomic<bool>;
static_assert(StopFlag::is_always_lock_free);

// Pauses for `milliseconds`, or less when `stop` (if given) is set meanwhile.
void Pause(int milliseconds, const StopFlag* stop = nullptr);

// Every pause of the process at this percentage of its length (tests shorten them; 100 for the
// modem's own timing).
void SetPausePercent(int percent);

// Installed by the windowed program; called repeatedly during a pause.
void SetPauseHook(std::function<void()> hook);
