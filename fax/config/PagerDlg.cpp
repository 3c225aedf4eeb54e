/*
 * Edits the pager part of the modem settings and shows a live preview of the dial string as the
 * prefix, delimiter and suffix change. On OK it passes the four fields, the delay still as text,
 * to AcceptPagerFields, which checks them and stores them into the caller's settings.
 */
#include "PagerDlg.h"

#include "DialogBuilder.h"
#include "DialogFields.h"

#include <QLabel>
#include <QLineEdit>

CPagerDlg::CPagerDlg(ModemSettings& settings, const QString& pagerDisplay, QWidget* parent)
    : QDialog(parent)
    , settings(settings)
    , pagerDisplay(pagerDisplay)
{
    BuildDialog(*this, LoadDialogTemplate(IDD_PAGER));
    SetFieldText(*this, IDC_PAGER_PREFIX, settings.pagerPrefix);
    SetFieldText(*this, IDC_PAGER_SUFFIX, settings.pagerSuffix);
    SetFieldText(*this, IDC_PAGER_DELIMITER, settings.pagerDelimiter);
    // The delay is shown as decimal text and read back as text in accept.
    SetFieldText(*this, IDC_PAGER_DELAY, std::to_string(settings.pagerDelay));
    for (int id : {IDC_PAGER_PREFIX, IDC_PAGER_SUFFIX, IDC_PAGER_DELIMITER})
        connect(DialogItem<QLineEdit>(*this, id), &QLineEdit::textChanged, this, &CPagerDlg::RefreshPreview);
    RefreshPreview();
}

// The pager part of the dial string: prefix, display (a placeholder when empty), delimiter, suffix.
void CPagerDlg::RefreshPreview()
{
    const auto text = [this](int id) { return DialogItem<QLineEdit>(*this, id)->text(); };
    // The display is cut to its first 19 characters, so a 25-character display shows only 19; an
    // empty one shows seven x's so the layout is still visible.
    const QString display = pagerDisplay.isEmpty() ? QStringLiteral("xxxxxxx") : pagerDisplay.left(19);
    DialogItem<QLabel>(*this, IDC_PAGER_PREVIEW)
        ->setText(text(IDC_PAGER_PREFIX) + display + text(IDC_PAGER_DELIMITER) + text(IDC_PAGER_SUFFIX));
}

void CPagerDlg::accept()
{
    PagerFields fields;
    fields.prefix = FieldText(*this, IDC_PAGER_PREFIX);
    fields.suffix = FieldText(*this, IDC_PAGER_SUFFIX);
    fields.delimiter = FieldText(*this, IDC_PAGER_DELIMITER);
    fields.delay = FieldText(*this, IDC_PAGER_DELAY);
    if (const CheckResult failure = AcceptPagerFields(fields, settings)) {
        ReportCheckFailure(*this, *failure);
        return;
    }
    QDialog::accept();
}
