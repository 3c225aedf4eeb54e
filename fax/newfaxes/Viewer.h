// The separate viewer program `pagora`, which shows and prints fax files.
#pragma once

#include <QString>

enum class ViewerMode { View, Print };

// `pagora` beside this program, else the first on PATH; "" when there is none.
QString FindViewer();

// Starts the viewer on `faxPath` (with "/P" before it to print) without waiting for it.
// The path is passed as one argument, blanks and all. Returns false when it cannot start,
// with the reason in `failure`.
bool StartViewer(const QString& faxPath, ViewerMode mode, QString* failure = nullptr);
