/*
 * Prints each log record as one tab-separated line and stops with status 1 at the first record
 * that cannot be read.
 */
#include "ListCommand.h"

#include "CellTexts.h"
#include "FaxLog.h"

#include <QStringList>

int RunListCommand(CFaxLog& log, std::FILE* out)
{
    const int count = log.GetCount();
    for (int n = 0; n < count; ++n) {
        FaxRecord record {};
        if (!log.ReadRecord(n, &record)) {
            std::fprintf(stderr, "fax: cannot read record %d of %s\n", n, log.Path().c_str());
            return 1;
        }
        QStringList fields;
        for (const QString& text : CellTexts(record))
            fields << text;
        // Any value other than 1 prints as "read".
        fields << (record.unread == 1 ? "unread" : "read");
        std::fprintf(out, "%s\n", fields.join('\t').toLocal8Bit().constData());
    }
    return 0;
}
