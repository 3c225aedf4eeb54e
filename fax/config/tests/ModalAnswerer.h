// Answers the modal windows that the code under test opens: message boxes are recorded and
// closed (a question with OK, as `confirm` says, else with its default button); any other modal
// dialog is handed to the test's handler once.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QDialog;

class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    explicit ModalAnswerer(std::function<void(QDialog&)> dialogHandler = {});

    std::vector<std::string> messages;
    std::vector<std::string> defaultButtons; // of each message box, its text ("" for none)
    bool confirm = false;

private:
    void AnswerActiveModal();

    std::function<void(QDialog&)> dialogHandler;
    QTimer timer;
};
