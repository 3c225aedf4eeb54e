/*
 * Delivers setup's messages as modal boxes or as lines on standard error, depending on whether
 * main created a QApplication, which it does only when HasDisplay is true.
 */
#include "SetupMessage.h"

#include "SetupStrings.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void ShowSetupMessage(MessageKind kind, const QString& text)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(kind == MessageKind::Failure ? QMessageBox::Warning : QMessageBox::Information, kCaption, text,
                    QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
