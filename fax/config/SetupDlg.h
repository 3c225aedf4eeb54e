// Dialog 101, "Set up Configuration": finds the modem, shows its configuration, and stores the
// edited configuration in the modem when accepted.
#pragma once

#include "ComPort.h"
#include "ModemSettings.h"
#include "ModemSetup.h"
#include "SetupChecks.h"

#include <QDialog>

class CSetupDlg : public QDialog {
    Q_OBJECT
public:
    CSetupDlg(ModemSettings& settings, QWidget* parent);

    // Resets the defaults, finds the modem and reads it back, and fills the fields. False when
    // no modem answered (the user has been told); the dialog is then not to be shown.
    bool Initialise();

    // Checks every field; when all pass, sends the configuration and closes.
    void accept() override;

private:
    void MaskPassword();
    void WidenStatusLine();
    static QString LengthText(std::size_t length);
    void FillFields(int portNumber);
    void EnablePagerFields();
    void RefreshPreview();
    void RunPagerDialog();
    void RunFaxForwardDialog();
    SetupFields TypedFields() const;
    bool ConfirmReplacingUnread();

    ModemSettings& settings;
    CComPort port;
    Detection detection;
};
