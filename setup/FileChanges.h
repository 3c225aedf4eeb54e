// The installer's changes to files: whole files written through a temporary copy, files
// removed with the folders that they leave empty, and a line for each change, so that setup
// can report what it did.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class FileChanges {
public:
    // Writes a whole file, making its folders; the content goes to a temporary file beside it
    // first, so a failure leaves the old file. False when it cannot be written.
    bool Write(const QString& path, const QByteArray& content);
    // Removes a file if it is there, then its folder and the folders above it while they are
    // empty, up to but not including `keptFolder`. False when the file stays.
    bool Remove(const QString& path, const QString& keptFolder);
    // Notes a change made elsewhere, as "wrote PATH" or "removed PATH".
    void Note(const char* verb, const QString& path) { lines += QString("%1 %2").arg(verb, path); }

    // One line per change, in the order they were made.
    const QStringList& Lines() const { return lines; }

private:
    QStringList lines;
};
