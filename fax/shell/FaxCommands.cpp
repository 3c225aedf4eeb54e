/*
 * Carries out the row commands on single log records. Each command re-reads record n and acts only
 * while it is still the fax the row showed. It checks that the fax file opens before the viewer or
 * a copy uses it, and tells every failure in a message box.
 */
#include "FaxCommands.h"

#include "CellTexts.h"
#include "DataFiles.h"
#include "MessageBox.h"
#include "StringTable.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

void ShowFormatted(int stringId, const std::string& first, const std::string& second = {})
{
    // Texts beyond 1023 bytes are cut off; a format with a single placeholder ignores the empty
    // second argument.
    char text[1024];
    std::snprintf(text, sizeof text, LoadResString(stringId), first.c_str(), second.c_str());
    ShowMessage(text);
}

// True when the fax file can be read (never through a symbolic link); else tells the user why not.
bool FaxFileReadable(const std::string& path)
{
    const int fd = OpenDataFile(path, O_RDONLY);
    if (fd < 0) {
        ShowFormatted(IDS_NO_FAX_FILE, path, DataFileErrorText(errno));
        return false;
    }
    // Only the opening is tested; the viewer or the copy opens the file again by its path.
    close(fd);
    return true;
}

} // namespace

OpenResult OpenFax(CFaxLog& log, int n, const FaxRecord& expected, ViewerMode mode)
{
    FaxRecord record {};
    // The row may be stale after the log was rewritten; then nothing is touched.
    if (!log.ReadRecord(n, &record) || !SameFax(record, expected))
        return OpenResult::OtherFax;
    const std::string path(RecordText(record.filePath));
    if (record.pages <= 0 || path.empty()) {
        ShowMessage(IDS_NO_PAGES);
        return OpenResult::NotOpened;
    }
    if (!FaxFileReadable(path))
        return OpenResult::NotOpened;
    QString failure;
    if (!StartViewer(QString::fromLocal8Bit(path.c_str()), mode, &failure)) {
        ShowFormatted(IDS_NO_VIEWER, failure.toStdString());
        return OpenResult::NotOpened;
    }
    // The mark is cleared only once the viewer runs; a refused write still returns NotOpened.
    record.unread = 0;
    return log.WriteRecord(n, record) ? OpenResult::Opened : OpenResult::NotOpened;
}

bool MarkFax(CFaxLog& log, int n, const FaxRecord& expected, int unread)
{
    FaxRecord record {};
    if (!log.ReadRecord(n, &record) || !SameFax(record, expected))
        return false;
    record.unread = unread;
    return log.WriteRecord(n, record) == 1;
}

QString CopyName(const FaxRecord& record)
{
    return FaxFileTitle(record) + ".tif";
}

bool SaveFaxCopy(const FaxRecord& record, const QString& target)
{
    const std::string path(RecordText(record.filePath));
    if (record.pages <= 0 || path.empty()) {
        ShowMessage(IDS_NO_PAGES);
        return false;
    }
    if (!FaxFileReadable(path))
        return false;
    QFile source(QString::fromLocal8Bit(path.c_str()));
    // QFile::copy does not overwrite an existing file, so the old one is removed first.
    QFile::remove(target);
    if (!source.copy(target)) {
        ShowFormatted(IDS_COPY_NOT_SAVED, target.toStdString(), source.errorString().toStdString());
        return false;
    }
    return true;
}
