// Who sent a fax and when: read from the fax log (kelfax.dat) that `fax` keeps beside the fax
// files, for the window title and the names proposed for exports.
#pragma once

#include <QDateTime>
#include <QString>

struct FaxOrigin
{
    QString sender; // the sending station's identification; may be empty
    QDateTime received;

    bool IsKnown() const { return received.isValid(); }
};

// The log record whose fax file is `faxPath`; not known when there is no log or no record.
FaxOrigin FindFaxOrigin(const QString& faxPath);

// "Fax from SENDER, DATE TIME", or the file name when the origin is not known.
QString DocumentTitle(const QString& faxPath, const FaxOrigin& origin);
// A file name without suffix for an export: "Fax from SENDER YYYY-MM-DD HH-MM", or the fax
// file's own base name.
QString ExportBaseName(const QString& faxPath, const FaxOrigin& origin);
// The name proposed for an export or a print into a file: ExportBaseName() with `suffix` in
// the user's documents folder, else in the home folder.
QString ExportPath(const QString& faxPath, const FaxOrigin& origin, const QString& suffix);
