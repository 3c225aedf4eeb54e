#include "SetupDlg.h"

#include "DetectDlg.h"
#include "DialogBuilder.h"
#include "DialogFields.h"
#include "FaxForwardDlg.h"
#include "MessageBox.h"
#include "ModemSetup.h"
#include "ModemStrings.h"
#include "PagerDlg.h"
#include "PortDlg.h"
#include "SerialDevices.h"
#include "StringTable.h"
#include "WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {
constexpr std::size_t MAX_PAGER_STRING = 31;
}

CSetupDlg::CSetupDlg(ModemSettings& settings, QWidget* parent)
    : QDialog(parent)
    , settings(settings)
{
    BuildDialog(*this, LoadDialogTemplate(IDD_SETUP));
    connect(DialogItem<QCheckBox>(*this, IDC_VOICE_NOTIFY), &QCheckBox::toggled, this, &CSetupDlg::EnablePagerFields);
    for (int id : {IDC_PAGER_NUMBER, IDC_PAGER_DISPLAY})
        connect(DialogItem<QLineEdit>(*this, id), &QLineEdit::textChanged, this, &CSetupDlg::RefreshPreview);
    connect(DialogItem<QPushButton>(*this, IDC_ADVANCED), &QPushButton::clicked, this, &CSetupDlg::RunPagerDialog);
    connect(DialogItem<QPushButton>(*this, IDC_FAX_FORWARDING), &QPushButton::clicked, this,
            &CSetupDlg::RunFaxForwardDialog);
    MaskPassword();
    WidenStatusLine();
}

// The remote-retrieval password is masked; the eye in the field shows it while pressed in.
void CSetupDlg::MaskPassword()
{
    auto* password = DialogItem<QLineEdit>(*this, IDC_PASSWORD);
    password->setEchoMode(QLineEdit::Password);
    QAction* show = password->addAction(QIcon(":/pictures/eye16.png"), QLineEdit::TrailingPosition);
    show->setCheckable(true);
    show->setToolTip("Show password");
    connect(show, &QAction::toggled, password, [password](bool shown) {
        password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
}

// The length and the port share the bottom line: the length at the left, as wide as its
// longest text, the port in the rest up to the right edge.
void CSetupDlg::WidenStatusLine()
{
    auto* length = DialogItem<QLabel>(*this, IDC_SETUP_STRING_LENGTH);
    auto* port = DialogItem<QLabel>(*this, IDC_PORT);
    const int right = DialogItem<QWidget>(*this, IDC_FAX_FORWARDING)->geometry().right();
    const int lengthWidth = length->fontMetrics().horizontalAdvance(LengthText(999)) + 8;
    length->setGeometry(length->x(), length->y(), lengthWidth, length->height());
    const int portLeft = length->x() + lengthWidth;
    port->setGeometry(portLeft, port->y(), right - portLeft, port->height());
    port->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QString CSetupDlg::LengthText(std::size_t length)
{
    return QStringLiteral("Length: %1/%2").arg(length).arg(MAX_PAGER_STRING);
}

bool CSetupDlg::Initialise()
{
    ResetDialogDefaults(settings);
    {
        WaitCursor waitCursor;
        CDetectDlg detectDlg(parentWidget());
        detection = DetectModem(port, settings, [&](int tried) { detectDlg.ShowTriedPort(tried); });
    }
    // No modem: the user may choose the port, and the search runs again.
    if (detection.port < 0) {
        const QString text = QString::fromLocal8Bit((LoadResString(IDS_SETUP_NO_MODEM) + port.Failures()).c_str());
        if (!ShowMessageOffering(text, LoadResString(IDS_CHOOSE_PORT)))
            return false;
        CPortDlg portDlg(parentWidget());
        return portDlg.exec() == QDialog::Accepted && Initialise();
    }
    // Said before anything can be stored: OK would put defaults over what was not read.
    if (!detection.listingWhole)
        ShowMessage(IDS_LISTING_INCOMPLETE);
    FillFields(detection.port);
    return true;
}

void CSetupDlg::FillFields(int portNumber)
{
    // A device path too long for the line is shortened in the middle; the tooltip has it whole.
    auto* port = DialogItem<QLabel>(*this, IDC_PORT);
    const QString text =
        QStringLiteral("Port: COM%1 (%2)").arg(portNumber).arg(QString::fromStdString(ComPortDevice(portNumber)));
    port->setText(port->fontMetrics().elidedText(text, Qt::ElideMiddle, port->width()));
    port->setToolTip(text);
    SetFieldText(*this, IDC_RINGS, std::to_string(settings.rings));
    SetChecked(*this, IDC_TOLL_SAVER, settings.tollSaver == 1);
    SetChecked(*this, IDC_REMOTE_RETRIEVAL, settings.remoteRetrieval == 1);
    SetFieldText(*this, IDC_PASSWORD, settings.password);
    SetChecked(*this, IDC_VOICE_NOTIFY, settings.voiceNotify == 1);
    SetFieldText(*this, IDC_PAGER_NUMBER, settings.pagerNumber);
    SetFieldText(*this, IDC_PAGER_DISPLAY, settings.pagerDisplay);
    SetFieldText(*this, IDC_START_AFTER, std::to_string(settings.startAfter));
    EnablePagerFields();
    RefreshPreview();
}

void CSetupDlg::EnablePagerFields()
{
    EnableItems(*this,
                {IDC_PAGER_NUMBER_LABEL, IDC_PAGER_NUMBER, IDC_PAGER_DISPLAY_LABEL, IDC_PAGER_DISPLAY,
                 IDC_START_AFTER_LABEL, IDC_START_AFTER, IDC_MESSAGES_LABEL},
                IsChecked(*this, IDC_VOICE_NOTIFY));
}

// Shows the pager string and its length, the length in red when the modem cannot hold it.
void CSetupDlg::RefreshPreview()
{
    const std::string pagerString =
        ComposePagerString(FieldText(*this, IDC_PAGER_NUMBER), FieldText(*this, IDC_PAGER_DISPLAY), settings);
    DialogItem<QLabel>(*this, IDC_SETUP_STRING)->setText(QString::fromLatin1(pagerString));
    auto* length = DialogItem<QLabel>(*this, IDC_SETUP_STRING_LENGTH);
    length->setText(LengthText(pagerString.size()));
    QPalette palette = length->palette();
    palette.setColor(QPalette::WindowText, pagerString.size() > MAX_PAGER_STRING ? QColor(255, 0, 0) : QColor(0, 0, 0));
    length->setPalette(palette);
}

void CSetupDlg::RunPagerDialog()
{
    CPagerDlg pagerDlg(settings, DialogItem<QLineEdit>(*this, IDC_PAGER_DISPLAY)->text(), this);
    if (pagerDlg.exec() == QDialog::Accepted)
        RefreshPreview();
}

void CSetupDlg::RunFaxForwardDialog()
{
    CFaxForwardDlg faxForwardDlg(settings, this);
    faxForwardDlg.exec();
}

SetupFields CSetupDlg::TypedFields() const
{
    SetupFields fields;
    fields.rings = FieldText(*this, IDC_RINGS);
    fields.password = FieldText(*this, IDC_PASSWORD);
    fields.startAfter = FieldText(*this, IDC_START_AFTER);
    fields.pagerNumber = FieldText(*this, IDC_PAGER_NUMBER);
    fields.pagerDisplay = FieldText(*this, IDC_PAGER_DISPLAY);
    fields.tollSaver = IsChecked(*this, IDC_TOLL_SAVER);
    fields.remoteRetrieval = IsChecked(*this, IDC_REMOTE_RETRIEVAL);
    fields.voiceNotify = IsChecked(*this, IDC_VOICE_NOTIFY);
    return fields;
}

// Storing after an incomplete listing puts what the dialog shows over stored settings that
// were never read: asked first, with Cancel as the default so that a stray Enter loses nothing.
bool CSetupDlg::ConfirmReplacingUnread()
{
    static const char* const slotContents[] = {"fax forwarding (local and target fax numbers)",
                                               "pager dial string (pager number and display)",
                                               "answering, remote retrieval and pager settings"};
    const bool anyUnlisted = std::find(detection.listed.begin(), detection.listed.end(), false) != detection.listed.end();
    std::string replaced;
    for (int slot = 1; slot <= 3; ++slot)
        if (!anyUnlisted || !detection.listed[slot - 1])
            replaced += std::string("- ") + slotContents[slot - 1] + "\n";
    QMessageBox box(QMessageBox::Warning, LoadResString(IDR_MAINFRAME_TITLE),
                    QString::asprintf(LoadResString(IDS_REPLACE_UNREAD), replaced.c_str()),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void CSetupDlg::accept()
{
    if (const CheckResult failure = AcceptSetupFields(TypedFields(), settings)) {
        ReportCheckFailure(*this, *failure);
        return;
    }
    if (!detection.listingWhole && !ConfirmReplacingUnread())
        return;
    // The pager string goes to the modem as shown, with the number and display as typed.
    const std::string pagerString = DialogItem<QLabel>(*this, IDC_SETUP_STRING)->text().toLatin1().toStdString();
    SetupResult result;
    {
        WaitCursor waitCursor;
        result = SendSetup(port, ComposeForwardingString(settings), pagerString, ComposeParameterString(settings));
    }
    ShowMessage(SetupResultMessage(result),
                result == SetupResult::Stored ? MessageIcon::Information : MessageIcon::Warning);
    if (result != SetupResult::NoModem)
        QDialog::accept();
}
