/*
 * Polls every 10 ms for the active modal window and answers it, so tests can call code that opens
 * modal boxes without blocking.
 */
#include "ModalAnswerer.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

ModalAnswerer::ModalAnswerer(std::function<void(QDialog&)> dialogHandler)
    : dialogHandler(std::move(dialogHandler))
{
    connect(&timer, &QTimer::timeout, this, &ModalAnswerer::AnswerActiveModal);
    timer.start(10);
}

void ModalAnswerer::AnswerActiveModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages.push_back(box->text().toStdString());
        QPushButton* defaultButton = box->defaultButton();
        defaultButtons.push_back(defaultButton != nullptr ? defaultButton->text().toStdString() : "");
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        // With confirm set, a box that has OK gets OK; otherwise it gets its default button, or
        // accept when it has none.
        if (confirm && ok != nullptr)
            ok->click();
        else if (defaultButton != nullptr)
            defaultButton->click();
        else
            box->accept();
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    // The property marks a dialog already handed over, since the timer keeps firing while the
    // dialog stays open.
    if (dialog != nullptr && !dialog->property("answered").toBool() && dialogHandler) {
        dialog->setProperty("answered", true);
        dialogHandler(*dialog);
    }
}
