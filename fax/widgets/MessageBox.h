// The program's message box: caption "Quenmar", one OK button, the warning icon unless the
// message reports a normal outcome. Without a window (the command-line modes) the text goes
// to standard error instead.
#pragma once

enum class MessageIcon { Warning, Information };

void ShowMessage(const char* text, MessageIcon icon = MessageIcon::Warning);
void ShowMessage(int stringId, MessageIcon icon = MessageIcon::Warning);
