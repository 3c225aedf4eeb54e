/*
 * Reads and writes the new-fax choices in the settings group NewFaxes. The three switches are read
 * through ReadSettingSwitch and written as plain booleans.
 */
#include "NewFaxSettings.h"

#include "SettingSwitch.h"
#include "Settings.h"

#include <QStandardPaths>

namespace {

constexpr char kGroup[] = "NewFaxes";

// Only a reading of On counts, and any other reading leaves the action off.
bool IsOn(const char* name)
{
    return ReadSettingSwitch(kGroup, name) == SwitchReading::On;
}

} // namespace

NewFaxSettings LoadNewFaxSettings()
{
    const auto file = OpenSettings();
    file->beginGroup(kGroup);
    NewFaxSettings settings;
    settings.print = IsOn("Print");
    settings.savePdf = IsOn("SavePdf");
    settings.pdfFolder = file->value("PdfFolder").toString();
    // A missing or empty PdfFolder falls back to the Faxes folder inside the user's documents
    // location.
    if (settings.pdfFolder.isEmpty())
        settings.pdfFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Faxes";
    settings.runCommand = IsOn("RunCommand");
    settings.command = file->value("Command").toString();
    return settings;
}

void SaveNewFaxSettings(const NewFaxSettings& settings)
{
    const auto file = OpenSettings();
    file->beginGroup(kGroup);
    file->setValue("Print", settings.print);
    file->setValue("SavePdf", settings.savePdf);
    file->setValue("PdfFolder", settings.pdfFolder);
    file->setValue("RunCommand", settings.runCommand);
    file->setValue("Command", settings.command);
}
