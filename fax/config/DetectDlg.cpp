/*
 * Shows the modem-search box at once and rewrites its status label for each port tried. Each
 * change is painted before returning, so the text is visible while the caller blocks on the probe.
 */
#include "DetectDlg.h"

#include "DialogBuilder.h"
#include "DialogFields.h"
#include "SerialDevices.h"
#include "StringTable.h"

#include <QCoreApplication>
#include <QLabel>

namespace {
void PaintNow()
{
    // Repaints pending widgets now while leaving keyboard and mouse events queued, so the user
    // cannot act on the dialog in the middle of the search.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

CDetectDlg::CDetectDlg(QWidget* parent)
    : QDialog(parent)
{
    BuildDialog(*this, LoadDialogTemplate(IDD_DETECT));
    show();
    PaintNow();
}

void CDetectDlg::ShowTriedPort(int port)
{
    // For port 3 this is the formatted string followed by " (", the device name of port 3, and
    // ")".
    const QString text = QString::asprintf(LoadResString(IDS_DETECTING_MODEM_ON), port) + " ("
        + QString::fromStdString(ComPortDevice(port)) + ")";
    DialogItem<QLabel>(*this, IDC_DETECT_STATUS)->setText(text);
    PaintNow();
}
