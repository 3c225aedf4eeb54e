/*
 * Prints every whole record of the fax log as one tab-separated line, with a header only when the
 * output is a terminal. A log that cannot be read yields status 1, and trailing partial bytes only
 * draw a warning.
 */
#include "ListCommand.h"

#include "CellTexts.h"
#include "ExitStatus.h"
#include "FaxLog.h"
#include "StringTable.h"
#include "TextSafety.h"

#include <QStringList>

#include <unistd.h>

namespace {

void PrintLine(std::FILE* out, const QStringList& fields)
{
    // Fields are joined with tabs and written in the local 8-bit encoding.
    std::fprintf(out, "%s\n", fields.join('\t').toLocal8Bit().constData());
}

} // namespace

int RunListCommand(CFaxLog& log, std::FILE* out, std::FILE* messages)
{
    LogContents contents;
    // A missing or empty log still reads successfully and prints no records; only a read failure
    // ends here.
    if (!log.ReadAll(contents)) {
        std::fprintf(messages, "fax: cannot read the fax log %s: %s\n", log.Path().c_str(),
                     LogErrorText(log.Error()).c_str());
        return kExitFailure;
    }
    if (contents.strayBytes != 0)
        std::fprintf(messages, "fax: warning: the fax log %s ends in %ld bytes that are no whole record; they are not shown\n",
                     log.Path().c_str(), contents.strayBytes);
    if (isatty(fileno(out)))
        PrintLine(out, {LoadResString(IDS_HEADER_DATE_TIME), LoadResString(IDS_HEADER_FAX_NUMBER),
                        LoadResString(IDS_HEADER_STATUS), LoadResString(IDS_HEADER_PAGES),
                        LoadResString(IDS_HEADER_DURATION), "Read", "File"});
    for (const FaxRecord& record : contents.records) {
        auto texts = CellTexts(record);
        // The list's own date cell is replaced by the sortable YYYY-MM-DD HH:MM:SS stamp.
        texts[COLUMN_DATE_TIME] = IsoDateTime(record);
        QStringList fields(texts.begin(), texts.end());
        const std::string_view path = RecordText(record.filePath);
        // Only unread == 1 prints "unread"; any other value prints "read".
        fields << (record.unread == 1 ? "unread" : "read")
               << WithoutControls(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
        PrintLine(out, fields);
    }
    return kExitSuccess;
}
