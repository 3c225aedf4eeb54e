// The "New Faxes" dialog: what to do with each new fax, whichever download stores it: print it
// on the default printer, save a PDF copy into a folder, run a command of the user's. The
// choice is kept in the settings file ([NewFaxes]).
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

class CNewFaxesDlg : public QDialog {
    Q_OBJECT
public:
    explicit CNewFaxesDlg(QWidget* parent);

    QCheckBox* PrintBox() const { return printBox; }
    QCheckBox* PdfBox() const { return pdfBox; }
    QLineEdit* PdfFolderBox() const { return pdfFolder; }
    QCheckBox* CommandBox() const { return commandBox; }
    QLineEdit* CommandLine() const { return command; }

    // Stores the choice; a command that cannot be split into words, or is missing while it is
    // to be run, is refused with a message and the dialog stays.
    void accept() override;

private:
    void ChooseFolder();

    QCheckBox* printBox = nullptr;
    QCheckBox* pdfBox = nullptr;
    QLineEdit* pdfFolder = nullptr;
    QCheckBox* commandBox = nullptr;
    QLineEdit* command = nullptr;
};
