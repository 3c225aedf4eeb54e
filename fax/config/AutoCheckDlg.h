// The "Check for New Faxes Automatically" dialog: the background check on or off and how many
// minutes apart; OK writes the systemd user units for this program and switches the timer, and
// says so plainly when that cannot be done (no systemd user instance, systemctl failing).
#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

class CAutoCheckDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAutoCheckDlg(QWidget* parent);

    QCheckBox* EnabledBox() const { return enabledBox; }
    QSpinBox* IntervalBox() const { return intervalBox; }

    // Applies the choice; when it could not be applied the user is told and the dialog stays.
    void accept() override;

private:
    QCheckBox* enabledBox = nullptr;
    QSpinBox* intervalBox = nullptr;
};
