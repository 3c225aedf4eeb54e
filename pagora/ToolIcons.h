// Icons of the window's actions: the desktop theme's own, else a glyph drawn in the palette's
// text colour, so that every icon stays readable on light and dark palettes.
#pragma once

#include <QIcon>
#include <QString>

class QPalette;

// The icon named `themeName` (a freedesktop icon name); an empty icon for an empty name.
QIcon ToolIcon(const QString& themeName, const QPalette& palette);
