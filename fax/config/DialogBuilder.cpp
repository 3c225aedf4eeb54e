/*
 * Turns a dialog template into Qt widgets. It sets the window style and font, measures dialog
 * units from the resolved font, fixes the dialog's size, then creates one widget per control row,
 * places it in pixels and names it by its id so that DialogItem can find it later. Each plain
 * label also gets the control after it as its buddy. Any DialogItem lookup works only after
 * BuildDialog has run on that dialog.
 */
#include "DialogBuilder.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace {

// The dialog font's average character width and height, the base of dialog units: one
// horizontal unit is a quarter of the width, one vertical unit an eighth of the height.
struct DialogUnits {
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int alphabetWidth = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // The string holds 52 letters, so dividing by 26 gives twice the average width, and (x +
        // 1) / 2 halves it rounding up. For example, 364 px gives 364 / 26 = 14, then (14 + 1) / 2
        // = 7.
        baseWidth = (alphabetWidth / 26 + 1) / 2;
        baseHeight = metrics.height();
    }

    // Rounded to the nearest pixel, halves away from zero. With baseWidth 7, 10 units gives 17.5,
    // which becomes 18. With baseHeight 16, Y(12) gives 24.
    int X(int units) const { return static_cast<int>(std::lround(units * baseWidth / 4.0)); }
    int Y(int units) const { return static_cast<int>(std::lround(units * baseHeight / 8.0)); }
    QRect Rect(const DialogControl& control) const
    {
        return QRect(X(control.x), Y(control.y), X(control.width), Y(control.height));
    }

    int baseWidth;
    int baseHeight;
};

// Static text shows exactly what it is given, never markup.
QLabel* CreateLabel(QDialog& dialog, const QString& text, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, &dialog);
    // A caption containing '<' is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignTop);
    return label;
}

QWidget* CreateControl(QDialog& dialog, const DialogControl& control)
{
    const QString text = QString::fromLatin1(control.text);
    switch (control.kind) {
    case ControlKind::Label:
        return CreateLabel(dialog, text, Qt::AlignLeft);
    case ControlKind::CentredText:
        return CreateLabel(dialog, text, Qt::AlignHCenter);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(&dialog);
        // The template's inputLimit caps how many characters the field accepts.
        edit->setMaxLength(control.inputLimit);
        return edit;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, &dialog);
    case ControlKind::GroupBox:
        return new QGroupBox(text, &dialog);
    case ControlKind::HorizontalLine: {
        auto* line = new QFrame(&dialog);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        return line;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* button = new QPushButton(text, &dialog);
        button->setDefault(control.kind == ControlKind::DefaultButton);
        // Only the ids IDOK and IDCANCEL are wired here; any other button does nothing until the
        // dialog's own code connects it.
        if (control.id == IDOK)
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
        if (control.id == IDCANCEL)
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
        return button;
    }
    }
    return nullptr;
}

void SetWindowStyle(QDialog& dialog, const DialogTemplate& dialogTemplate)
{
    // With no caption, CustomizeWindowHint without title hints leaves a frame with no title bar
    // and no close button.
    if (dialogTemplate.caption == nullptr) {
        dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
        return;
    }
    dialog.setWindowTitle(QString::fromLatin1(dialogTemplate.caption));
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint);
}

} // namespace

void BuildDialog(QDialog& dialog, const DialogTemplate& dialogTemplate)
{
    SetWindowStyle(dialog, dialogTemplate);
    // Units are measured from dialog.font() after it is set, so they follow the font Qt actually
    // resolved from the template's family and size.
    QFont font(QString::fromLatin1(dialogTemplate.fontFamily));
    font.setPointSize(dialogTemplate.fontPointSize);
    dialog.setFont(font);
    const DialogUnits units(dialog.font());
    dialog.setFixedSize(units.X(dialogTemplate.width), units.Y(dialogTemplate.height));

    QLabel* labelAwaitingBuddy = nullptr;
    for (const DialogControl& control : dialogTemplate.controls) {
        QWidget* widget = CreateControl(dialog, control);
        widget->setGeometry(units.Rect(control));
        // IDC_STATIC controls stay unnamed, so any number of them can share that id and DialogItem
        // never finds one.
        if (control.id != IDC_STATIC)
            widget->setObjectName(QString::number(control.id));
        // As in a resource template, a label's mnemonic moves the focus to the control after it.
        if (labelAwaitingBuddy != nullptr)
            labelAwaitingBuddy->setBuddy(widget);
        // Only a left-aligned Label waits for a buddy, and any control clears the wait, so a label
        // is paired only with the control directly after it in template order.
        labelAwaitingBuddy = control.kind == ControlKind::Label ? qobject_cast<QLabel*>(widget) : nullptr;
    }
}
