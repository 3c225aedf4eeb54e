// Dialog 103: the small box that tells which port the modem search is trying.
#pragma once

#include <QDialog>

class CDetectDlg : public QDialog {
    Q_OBJECT
public:
    // Shown at once, "Detecting COM Ports...".
    explicit CDetectDlg(QWidget* parent);

    // "Detecting modem on COM%d...", painted before the port is probed.
    void ShowTriedPort(int port);
};
