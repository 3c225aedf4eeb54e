// Dialog 102, "Advanced Pager Setup": pager prefix, suffix, delimiter and delay.
#pragma once

#include "ModemSettings.h"

#include <QDialog>
#include <QString>

class CPagerDlg : public QDialog {
    Q_OBJECT
public:
    // `pagerDisplay` is the display as it stands in dialog 101, for the preview.
    CPagerDlg(ModemSettings& settings, const QString& pagerDisplay, QWidget* parent);

    // Checks the delay; when it passes, stores the pager values and closes.
    void accept() override;

private:
    void RefreshPreview();

    ModemSettings& settings;
    QString pagerDisplay;
};
