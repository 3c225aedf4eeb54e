// The viewer's desktop entry in $XDG_DATA_HOME/applications, so that the file manager offers
// to open TIFF, PCX and DCX pictures with the installed viewer.
#pragma once

#include <QString>

// Writes the entry for the viewer at `viewerPath` into `dataHome`'s applications folder;
// false when it cannot be written.
bool WriteViewerEntry(const QString& dataHome, const QString& viewerPath);
// Where that entry lies.
QString ViewerEntryPath(const QString& dataHome);
