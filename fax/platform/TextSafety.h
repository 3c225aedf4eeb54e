// Texts from outside (the remote station, the modem) made safe to print or show.
#pragma once

#include <QString>

// `text` with every control character (C0, DEL, C1) and every invisible format character
// (bidirectional embeddings, overrides and isolates, zero-width characters, the byte order
// mark: Unicode's category Cf) replaced by '?': such texts must not reach a terminal as
// escape sequences, nor reorder or hide what is shown around them.
QString WithoutControls(const QString& text);
