// Saves what the screen shows of a window, for the screenshot tools.
#pragma once

#include <QString>

class QWidget;

// Shows the window, waits for it to be drawn, and saves its frame as a picture at `path`;
// says on standard output what it wrote.
bool Photograph(QWidget& window, const QString& path);
