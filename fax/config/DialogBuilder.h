// Builds a dialog from its template: one widget per control row, named by the control's id,
// placed by converting dialog units with the dialog font's metrics.
#pragma once

#include "Dialogs.h"

class QDialog;

// Creates the controls of `dialogTemplate` on `dialog`, sets its caption, font and fixed size,
// and lets the buttons with ids IDOK and IDCANCEL accept and reject it.
void BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate);
