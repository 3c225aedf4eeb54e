#include "ListCommand.h"

#include "CellTexts.h"
#include "FaxLog.h"

#include <QStringList>

int RunListCommand(CFaxLog& log, std::FILE* out, std::FILE* messages)
{
    LogContents contents;
    if (!log.ReadAll(contents)) {
        std::fprintf(messages, "fax: cannot read the fax log %s: %s\n", log.Path().c_str(),
                     LogErrorText(log.Error()).c_str());
        return 1;
    }
    if (contents.strayBytes != 0)
        std::fprintf(messages, "fax: warning: the fax log %s ends in %ld bytes that are no whole record; they are not shown\n",
                     log.Path().c_str(), contents.strayBytes);
    for (const FaxRecord& record : contents.records) {
        QStringList fields;
        for (const QString& text : CellTexts(record))
            fields << text;
        fields << (record.unread == 1 ? "unread" : "read");
        std::fprintf(out, "%s\n", fields.join('\t').toLocal8Bit().constData());
    }
    return 0;
}
