// The program's message box: caption "Quenmar", one OK button. Without a window
// (the command-line modes) the text goes to standard error instead.
#pragma once

void ShowMessage(const char* text);
void ShowMessage(int stringId);
