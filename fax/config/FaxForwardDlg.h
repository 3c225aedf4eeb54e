// Dialog 104, "Fax Forwarding Setup": the local fax number and where faxes are forwarded.
#pragma once

#include "ModemSettings.h"

#include <QDialog>

class CFaxForwardDlg : public QDialog {
    Q_OBJECT
public:
    CFaxForwardDlg(ModemSettings& settings, QWidget* parent);

    // Checks the numbers; when they pass, stores the forwarding values and closes.
    void accept() override;

private:
    void EnableTargetFields();

    ModemSettings& settings;
};
