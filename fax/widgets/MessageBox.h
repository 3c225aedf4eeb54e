// The program's message box: caption "Quenmar", one OK button, the warning icon unless the
// message reports a normal outcome. Without a window (the command-line modes) the text goes
// to standard error instead.
#pragma once

#include <QString>

enum class MessageIcon { Warning, Information };

void ShowMessage(const char* text, MessageIcon icon = MessageIcon::Warning);
void ShowMessage(int stringId, MessageIcon icon = MessageIcon::Warning);

// A warning with a button for what the user can do about it beside OK (OK stays the default);
// true when that button was chosen. Without a window it is ShowMessage's.
bool ShowMessageOffering(const QString& text, const QString& choice);
