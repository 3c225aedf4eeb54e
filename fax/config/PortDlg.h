// The port chooser: the serial devices found (USB adapters first), each with its state, a Test
// that asks the device for "AT", and the choice stored as COM1 in the settings file. COM2 to
// COM4 stay as they were; the modem is still searched for on COM1 to COM4 in turn.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QTreeWidget;

class CPortDlg : public QDialog {
    Q_OBJECT
public:
    // Lists the serial devices below `devices`, with the device COM1 names now selected.
    explicit CPortDlg(QWidget* parent, const std::string& devices = "/dev");

    QTreeWidget* Devices() const { return list; }
    QLineEdit* DeviceBox() const { return deviceBox; }
    QLabel* TestResult() const { return testResult; }

    // Opens the device in the box, sends "AT" and shows the answer.
    void OnTest();
    // Stores the device in the box as COM1.
    void accept() override;

private:
    void FillList(const std::string& devices);

    QTreeWidget* list = nullptr;
    QLineEdit* deviceBox = nullptr;
    QLabel* testResult = nullptr;
};
