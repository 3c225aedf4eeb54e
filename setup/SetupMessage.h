// The installer's messages: message boxes captioned "Quenmar Installation" with one OK
// button on a display, else the text on standard error, so that nothing waits for input.
#pragma once

#include "Installer.h"

// Whether a display is there (DISPLAY or WAYLAND_DISPLAY set) to show message boxes on.
bool HasDisplay();

// Shows the message in a box when the program runs as a QApplication, else writes it to
// standard error.
void ShowSetupMessage(MessageKind kind, const QString& text);
