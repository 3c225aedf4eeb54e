// Reading and writing a built dialog's controls by their ids, and reporting a failed check.
#pragma once

#include "SetupChecks.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;

// The control `id` of a dialog made by BuildDialog.
template <class Widget>
Widget* DialogItem(const QWidget& dialog, int id)
{
    return dialog.findChild<Widget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

// The text of edit `id` as the string the modem receives (UTF-8; the checks let only ASCII pass).
std::string FieldText(const QWidget& dialog, int id);
void SetFieldText(QWidget& dialog, int id, const std::string& text);
bool IsChecked(const QWidget& dialog, int id);
void SetChecked(QWidget& dialog, int id, bool checked);
void EnableItems(QWidget& dialog, std::initializer_list<int> ids, bool enabled);

// Shows the failed check's message and puts the focus on its field.
void ReportCheckFailure(QWidget& dialog, const CheckFailure& failure);
