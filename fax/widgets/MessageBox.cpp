/*
 * Shows the program's messages in a modal box titled with the IDR_MAINFRAME_TITLE string, or
 * prints them to standard error when no QApplication exists.
 */
#include "MessageBox.h"

#include "StringTable.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

void ShowMessage(const char* text, MessageIcon icon)
{
    // Only a QApplication can show widgets, so an application without one, or no application at
    // all, falls back to stderr.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s\n", text);
        return;
    }
    QMessageBox box(icon == MessageIcon::Information ? QMessageBox::Information : QMessageBox::Warning, LoadResString(IDR_MAINFRAME_TITLE), QString::fromLocal8Bit(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ShowMessage(int stringId, MessageIcon icon)
{
    ShowMessage(LoadResString(stringId), icon);
}

bool ShowMessageOffering(const QString& text, const QString& choice)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        ShowMessage(text.toLocal8Bit().constData());
        // No button can be offered without a window, so the choice counts as not taken.
        return false;
    }
    QMessageBox box(QMessageBox::Warning, LoadResString(IDR_MAINFRAME_TITLE), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    QPushButton* chosen = box.addButton(choice, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // OK, or any other way of closing the box that is not the added button, gives false.
    return box.clickedButton() == chosen;
}
