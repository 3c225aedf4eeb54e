/*
 * Turns one fax log record into the list's column texts: date and time, number, status, pages and
 * duration.
 */
#include "CellTexts.h"

#include "StringTable.h"

std::array<QString, COLUMN_COUNT> CellTexts(const FaxRecord& record)
{
    // The number is converted by its length, not up to a terminating null.
    const std::string_view faxNumber = RecordText(record.faxNumber);
    // Status 0 shows "OK"; any other, e.g. 3, shows "Error 3".
    const unsigned status = record.hangupStatus;
    // The duration is split by 60, so 125 shows as 02'05".
    return {
        QString::asprintf("%02d/%02d/%04d  %02d:%02d", record.month, record.day, record.year, record.hour,
                          record.minute),
        QString::fromLocal8Bit(faxNumber.data(), static_cast<qsizetype>(faxNumber.size())),
        status == 0 ? QString(LoadResString(IDS_STATUS_OK)) : QString::asprintf(LoadResString(IDS_STATUS_ERROR), static_cast<int>(status)),
        QString::number(record.pages),
        QString::asprintf("%02d'%02d\"", record.duration / 60, record.duration % 60),
    };
}
