// Texts from outside (the remote station, the modem) made safe to print or show.
#pragma once

#include <QString>

// `text` with every control character (C0, DEL, C1) replaced by '?': such texts must not
// reach a terminal as escape sequences.
QString WithoutControls(QString text);
