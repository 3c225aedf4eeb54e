// The viewer's window as the user left it (size, position, zoom mode), kept in the settings
// file that the programs share, and placed back on the screen it opens on.
#pragma once

#include <QMargins>
#include <QRect>

#include "PageView.h"

struct WindowSettings
{
    QRect geometry; // the frame's top left corner and the window's size; null when never kept
    ZoomMode zoomMode = ZoomMode::FitWidth;
    double zoom = 1.0; // the fixed zoom
};

WindowSettings ReadWindowSettings();
void WriteWindowSettings(const WindowSettings& settings);

// The room the window manager's frame (title bar and borders) is given around a window before
// the window is shown, when the frame is not known yet: about the largest title bar in use.
inline constexpr QMargins FRAME_RESERVE{8, 40, 8, 8};

// `wanted` (the frame's top left corner and the window's size) moved, and the window shrunk
// where it must be, so that the whole window with its `frame` lies on `screen`.
QRect FitOnScreen(const QRect& wanted, const QMargins& frame, const QRect& screen);
