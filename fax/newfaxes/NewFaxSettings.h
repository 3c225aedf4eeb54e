// What to do with each new fax, as chosen in the window's "New Faxes" dialog and kept in the
// settings file's [NewFaxes] group: Print, SavePdf with PdfFolder, RunCommand with Command.
// All are off until chosen.
#pragma once

#include <QString>

struct NewFaxSettings {
    bool print = false;      // print it on the default printer
    bool savePdf = false;    // save a PDF copy into pdfFolder
    QString pdfFolder;       // made when missing
    bool runCommand = false; // run `command`
    QString command;         // a program and its arguments (see CommandWords.h), with the
                             // placeholders {file}, {sender} and {pages}

    bool Any() const { return print || savePdf || runCommand; }
};

// The settings as stored; a missing PdfFolder is the folder "Faxes" in the documents folder.
NewFaxSettings LoadNewFaxSettings();
void SaveNewFaxSettings(const NewFaxSettings& settings);
