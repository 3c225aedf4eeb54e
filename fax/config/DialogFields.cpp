/*
 * Thin accessors over DialogItem: each looks up the direct child named by the id, then reads or
 * sets it. The id must name a control of the requested widget type on a dialog built by
 * BuildDialog, because findChild gives null otherwise.
 */
#include "DialogFields.h"

#include "MessageBox.h"

#include <QCheckBox>
#include <QLineEdit>

std::string FieldText(const QWidget& dialog, int id)
{
    // UTF-8, so a character beyond ASCII stays recognisable to the checks instead of
    // becoming "?".
    return DialogItem<QLineEdit>(dialog, id)->text().toUtf8().toStdString();
}

void SetFieldText(QWidget& dialog, int id, const std::string& text)
{
    // Each byte of `text` becomes one character (Latin-1), whereas FieldText hands text back as
    // UTF-8.
    DialogItem<QLineEdit>(dialog, id)->setText(QString::fromLatin1(text));
}

bool IsChecked(const QWidget& dialog, int id)
{
    return DialogItem<QCheckBox>(dialog, id)->isChecked();
}

void SetChecked(QWidget& dialog, int id, bool checked)
{
    DialogItem<QCheckBox>(dialog, id)->setChecked(checked);
}

void EnableItems(QWidget& dialog, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        DialogItem<QWidget>(dialog, id)->setEnabled(enabled);
}

void ReportCheckFailure(QWidget& dialog, const CheckFailure& failure)
{
    // The message comes first, then the focus moves to the field named by failure.focus so the
    // user lands on what to correct.
    ShowMessage(failure.message);
    DialogItem<QWidget>(dialog, failure.focus)->setFocus();
}
