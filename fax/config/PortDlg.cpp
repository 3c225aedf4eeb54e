/*
 * Lets the user pick the modem's serial device and stores it under Ports/COM1 in the settings.
 * FillList fills the tree from FindSerialDevices plus the device COM1 names now. Each row shows
 * the device and its SurveyPort state and keeps the bare path as item data. Choosing a row copies
 * that path into the editable box, which Test and OK both read, so a typed path works too.
 */
#include "PortDlg.h"

#include "PortSurvey.h"
#include "SerialDevices.h"
#include "Settings.h"
#include "WaitCursor.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

// Settings key read to preselect a device and written by accept.
const char* const kCom1Key = "Ports/COM1";

// A by-id name also says which device it leads to.
QString Shown(const std::string& path)
{
    // Symlinks are resolved with canonical. A missing device, or one that is no link, shows its
    // path alone; otherwise the target's file name follows, e.g. /dev/serial/by-id/usb-A leading
    // to /dev/ttyUSB0 shows as "/dev/serial/by-id/usb-A (ttyUSB0)".
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    if (error || real == std::filesystem::path(path))
        return QString::fromStdString(path);
    return QString::fromStdString(path + " (" + real.filename().string() + ")");
}

} // namespace

CPortDlg::CPortDlg(QWidget* parent, const std::string& devices)
    : QDialog(parent)
{
    setWindowTitle("Modem Port");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("Choose the serial port of the modem. It is tried first (as COM1) when the modem is "
                             "looked for; COM2 to COM4 follow.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({"Device", "State"});
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list);
    auto* form = new QFormLayout;
    deviceBox = new QLineEdit(this);
    form->addRow("&Device:", deviceBox);
    testResult = new QLabel(this);
    testResult->setWordWrap(true);
    testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow("Answer:", testResult);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* test = buttons->addButton("&Test", QDialogButtonBox::ActionRole);
    test->setToolTip("Opens the port, sends \"AT\" and shows the answer");
    layout->addWidget(buttons);
    connect(test, &QPushButton::clicked, this, &CPortDlg::OnTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPortDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPortDlg::reject);
    // The box takes the row's bare path, not its shown text, and the last answer is cleared
    // because it belongs to the device chosen before.
    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr)
            deviceBox->setText(item->data(0, Qt::UserRole).toString());
        testResult->clear();
    });
    connect(list, &QTreeWidget::itemDoubleClicked, this, &CPortDlg::accept);
    // Filled after the connections, so selecting the first row already puts its path in the box.
    FillList(devices);
    resize(560, 320);
}

// The devices found, and the one COM1 names now when it is not among them (a device the user
// typed earlier); that one is selected, else the first.
void CPortDlg::FillList(const std::string& devices)
{
    std::vector<std::string> paths = FindSerialDevices(devices);
    const std::string current = OpenSettings()->value(kCom1Key).toString().toStdString();
    // A stored device the search misses goes in front, so it is listed and then selected by the
    // loop below.
    if (!current.empty() && std::find(paths.begin(), paths.end(), current) == paths.end())
        paths.insert(paths.begin(), current);
    for (const std::string& path : paths) {
        auto* item = new QTreeWidgetItem(list, {Shown(path), QString::fromStdString(PortStatusText(SurveyPort(path)))});
        item->setData(0, Qt::UserRole, QString::fromStdString(path));
        if (path == current || list->currentItem() == nullptr)
            list->setCurrentItem(item);
    }
}

void CPortDlg::OnTest()
{
    const std::string path = deviceBox->text().trimmed().toStdString();
    if (path.empty())
        return;
    testResult->setText("Testing...");
    PortTest test;
    {
        WaitCursor waitCursor;
        test = TestPort(path);
    }
    // A device without a modem shows the test's text alone, such as "not a serial port".
    testResult->setText(QString::fromStdString(test.answered ? test.text + ": a modem answers." : test.text));
}

void CPortDlg::accept()
{
    const QString path = deviceBox->text().trimmed();
    if (path.isEmpty())
        return;
    OpenSettings()->setValue(kCom1Key, path);
    QDialog::accept();
}
