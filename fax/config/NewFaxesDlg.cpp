/*
 * Shows the saved choices for new faxes and lets the user browse for the PDF folder. On OK it
 * builds a NewFaxSettings from the widgets, checks that the command splits into words and that
 * each ticked action has what it needs, and only then saves and closes. The settings are loaded
 * once in the constructor and written only by accept.
 */
#include "NewFaxesDlg.h"

#include "CommandWords.h"
#include "MessageBox.h"
#include "NewFaxSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CNewFaxesDlg::CNewFaxesDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle("New Faxes");
    const NewFaxSettings settings = LoadNewFaxSettings();
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("What happens to each new fax as soon as it is stored, by Receive or by the background "
                             "check. It stays unread until it is viewed.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    printBox = new QCheckBox("&Print it on the default printer", this);
    printBox->setChecked(settings.print);
    layout->addWidget(printBox);

    auto* grid = new QGridLayout;
    pdfBox = new QCheckBox("Save a P&DF copy in:", this);
    pdfBox->setChecked(settings.savePdf);
    // The folder and the command keep their saved text even while their boxes are unticked.
    pdfFolder = new QLineEdit(settings.pdfFolder, this);
    auto* choose = new QPushButton("C&hoose...", this);
    grid->addWidget(pdfBox, 0, 0);
    grid->addWidget(pdfFolder, 0, 1);
    grid->addWidget(choose, 0, 2);
    commandBox = new QCheckBox("&Run the command:", this);
    commandBox->setChecked(settings.runCommand);
    command = new QLineEdit(settings.command, this);
    command->setPlaceholderText("notify-me --from {sender} {file}");
    grid->addWidget(commandBox, 1, 0);
    grid->addWidget(command, 1, 1, 1, 2);
    layout->addLayout(grid);
    // The three placeholder constants fill %1, %2 and %3, so the help text always names the same
    // tokens.
    auto* help = new QLabel(QString("The copy is named from the fax's date and sender. The command is a program and "
                                    "its arguments, separated by blanks ('...' or \"...\" keep blanks in one argument); "
                                    "%1 stands for the fax file, %2 for the sender, %3 for the number of pages. It is "
                                    "run without a shell.")
                                .arg(kFilePlaceholder, kSenderPlaceholder, kPagesPlaceholder),
                            this);
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(choose, &QPushButton::clicked, this, &CNewFaxesDlg::ChooseFolder);
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewFaxesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewFaxesDlg::reject);
    // The width is fixed at 560 px, and the height is what the layout asks for.
    resize(560, sizeHint().height());
}

void CNewFaxesDlg::ChooseFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, "Folder for PDF Copies", pdfFolder->text());
    // Cancelling the folder dialog returns an empty string and changes nothing; picking a folder
    // also ticks the PDF box.
    if (!folder.isEmpty()) {
        pdfFolder->setText(folder);
        pdfBox->setChecked(true);
    }
}

void CNewFaxesDlg::accept()
{
    NewFaxSettings settings;
    settings.print = printBox->isChecked();
    settings.savePdf = pdfBox->isChecked();
    // Trimmed, so a value of blanks only counts as empty in the checks below.
    settings.pdfFolder = pdfFolder->text().trimmed();
    settings.runCommand = commandBox->isChecked();
    settings.command = command->text().trimmed();
    QStringList words;
    QString fault;
    // The split is checked even when the command box is unticked, so a leftover command that
    // cannot be split still keeps OK from closing.
    if (!SplitCommandWords(settings.command, words, &fault)) {
        ShowMessage(("The command cannot be run: " + fault + ".").toLocal8Bit().constData());
        command->setFocus();
        return;
    }
    // For example, a ticked command with an empty line gives no words and the message "Give the
    // command to run.". When both the command and the folder are missing, the command message is
    // the one shown.
    if ((settings.runCommand && words.isEmpty()) || (settings.savePdf && settings.pdfFolder.isEmpty())) {
        ShowMessage(settings.runCommand && words.isEmpty() ? "Give the command to run." : "Give the folder for the PDF copies.");
        return;
    }
    SaveNewFaxSettings(settings);
    QDialog::accept();
}
