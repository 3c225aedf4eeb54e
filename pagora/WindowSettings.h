// The viewer's window as the user left it (size, position, zoom mode), kept in the settings
// file that the programs share, and placed back on the screen it opens on.
#pragma once

#include <QRect>

#include "PageView.h"

struct WindowSettings
{
    QRect geometry; // the window's frame; null when never kept
    ZoomMode zoomMode = ZoomMode::FitWidth;
    double zoom = 1.0; // the fixed zoom
};

WindowSettings ReadWindowSettings();
void WriteWindowSettings(const WindowSettings& settings);

// `wanted` moved, and shrunk where it must be, so that the whole of it lies on `screen`.
QRect FitOnScreen(QRect wanted, const QRect& screen);
