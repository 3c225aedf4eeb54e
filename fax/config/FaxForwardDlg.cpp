/*
 * Fills the forwarding dialog from the caller's ModemSettings and greys out the target number
 * while forwarding is off. On OK it passes the three fields to AcceptForwardingFields, which
 * checks them against, and stores them into, that same settings object. The dialog closes only
 * when no check fails.
 */
#include "FaxForwardDlg.h"

#include "DialogBuilder.h"
#include "DialogFields.h"

#include <QCheckBox>

CFaxForwardDlg::CFaxForwardDlg(ModemSettings& settings, QWidget* parent)
    : QDialog(parent)
    , settings(settings)
{
    BuildDialog(*this, LoadDialogTemplate(IDD_FAX_FORWARD));
    SetFieldText(*this, IDC_LOCAL_FAX_NUMBER, settings.localFaxNumber);
    // faxForwarding is held as a number, and only the value 1 ticks the box.
    SetChecked(*this, IDC_ENABLE_FORWARDING, settings.faxForwarding == 1);
    SetFieldText(*this, IDC_TARGET_FAX_NUMBER, settings.targetFaxNumber);
    // Called once before the connection is made, because toggled fires only on later changes and
    // the loaded state must already be reflected.
    EnableTargetFields();
    connect(DialogItem<QCheckBox>(*this, IDC_ENABLE_FORWARDING), &QCheckBox::toggled, this,
            &CFaxForwardDlg::EnableTargetFields);
}

void CFaxForwardDlg::EnableTargetFields()
{
    EnableItems(*this, {IDC_TARGET_FAX_NUMBER_LABEL, IDC_TARGET_FAX_NUMBER}, IsChecked(*this, IDC_ENABLE_FORWARDING));
}

void CFaxForwardDlg::accept()
{
    ForwardingFields fields;
    fields.localFaxNumber = FieldText(*this, IDC_LOCAL_FAX_NUMBER);
    fields.targetFaxNumber = FieldText(*this, IDC_TARGET_FAX_NUMBER);
    fields.faxForwarding = IsChecked(*this, IDC_ENABLE_FORWARDING);
    // A CheckResult that tests true carries the failed check, whose message and field are
    // reported; the settings are used for the check.
    if (const CheckResult failure = AcceptForwardingFields(fields, settings)) {
        ReportCheckFailure(*this, *failure);
        return;
    }
    QDialog::accept();
}
