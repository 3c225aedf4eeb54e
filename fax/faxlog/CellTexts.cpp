#include "CellTexts.h"

#include "StringTable.h"
#include "TextSafety.h"

namespace {

bool IsDate(const FaxRecord& record)
{
    return record.year >= 0 && record.year <= 9999 && record.month >= 1 && record.month <= 12 && record.day >= 1
        && record.day <= 31 && record.hour >= 0 && record.hour <= 23 && record.minute >= 0 && record.minute <= 59;
}

QString StatusText(const FaxRecord& record)
{
    if (record.reserved & kRecordIncomplete)
        return LoadResString(IDS_STATUS_INCOMPLETE);
    const unsigned status = record.hangupStatus;
    return status == 0 ? QString(LoadResString(IDS_STATUS_OK))
                       : QString::asprintf(LoadResString(IDS_STATUS_ERROR), static_cast<int>(status));
}

} // namespace

std::array<QString, COLUMN_COUNT> CellTexts(const FaxRecord& record)
{
    const std::string_view faxNumber = RecordText(record.faxNumber);
    return {
        IsDate(record) ? QString::asprintf("%02d/%02d/%04d  %02d:%02d", record.month, record.day, record.year,
                                           record.hour, record.minute)
                       : QStringLiteral("--/--/----  --:--"),
        WithoutControls(QString::fromLocal8Bit(faxNumber.data(), static_cast<qsizetype>(faxNumber.size()))),
        StatusText(record),
        QString::number(record.pages),
        QString::asprintf("%02d'%02d\"", record.duration / 60, record.duration % 60),
    };
}
