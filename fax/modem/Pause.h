// The fixed pauses of the modem dialogue. While one runs, the window may repaint (paint
// events only, never user input), so the desktop does not mark the program as hung.
#pragma once

#include <functional>

void Pause(int milliseconds);

// Every pause of the process at this percentage of its length (tests shorten them; 100 for the
// modem's own timing).
void SetPausePercent(int percent);

// Installed by the windowed program; called repeatedly during a pause.
void SetPauseHook(std::function<void()> hook);
