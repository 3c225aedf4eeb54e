/*
 * Builds the background-check dialog from the saved choice and, on OK, hands the box and the
 * interval to ApplyBackgroundCheck, which writes the units, switches the timer and keeps the
 * choice in the settings. The dialog closes only when that call returns an empty string. Any other
 * text is shown to the user and the dialog stays open, so they can change the choice or cancel.
 */
#include "AutoCheckDlg.h"

#include "MessageBox.h"
#include "ReceiveTimer.h"
#include "WaitCursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

CAutoCheckDlg::CAutoCheckDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("Check for New Faxes Automatically");
    const BackgroundCheck check = LoadBackgroundCheck();
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    enabledBox = new QCheckBox("&Check the modem for new faxes every", this);
    enabledBox->setChecked(check.enabled);
    intervalBox = new QSpinBox(this);
    // The range matches the 1 to kLongestIntervalMinutes interval that BackgroundCheck allows, so
    // the dialog can never hand on 0 or more than a day.
    intervalBox->setRange(1, BackgroundCheck::kLongestIntervalMinutes);
    intervalBox->setValue(check.intervalMinutes);
    intervalBox->setSuffix(" minutes");
    // The interval is greyed out while the check is off, and the toggled connection below keeps
    // the two in step.
    intervalBox->setEnabled(check.enabled);
    row->addWidget(enabledBox);
    row->addWidget(intervalBox);
    row->addStretch();
    layout->addLayout(row);
    auto* help = new QLabel(QString("The check also runs while this window is closed, and a minute after logging in. "
                                    "New faxes are announced on the desktop. It is the systemd user timer %1.")
                                .arg(kTimerUnit),
                            this);
    help->setWordWrap(true);
    layout->addWidget(help);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(enabledBox, &QCheckBox::toggled, intervalBox, &QWidget::setEnabled);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAutoCheckDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAutoCheckDlg::reject);
}

void CAutoCheckDlg::accept()
{
    QString failure;
    {
        // The inner block ends waitCursor's lifetime before any message is shown.
        const WaitCursor waitCursor;
        failure = ApplyBackgroundCheck({enabledBox->isChecked(), intervalBox->value()});
    }
    if (!failure.isEmpty()) {
        ShowMessage(failure.toLocal8Bit().constData());
        return;
    }
    QDialog::accept();
}
