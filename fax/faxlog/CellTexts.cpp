/*
 * Turns a log `FaxRecord` into display texts: one per `FaxColumn`, an ISO time stamp, a file title
 * and a plain-language status meaning. Both status functions check the incomplete mark in
 * `reserved` before `hangupStatus`. A nonzero code is explained by `HangupMeaning`, which tries
 * the code's own string, then its group's, then a fallback. `FaxFileTitle` builds on `IsoDateTime`
 * and the fax-number cell of `CellTexts`.
 */
#include "CellTexts.h"

#include "StringTable.h"
#include "TextSafety.h"

namespace {

// Seconds are left out; `IsoDateTime` checks them itself. The day may be up to 31 in every month.
bool IsDate(const FaxRecord& record)
{
    return record.year >= 0 && record.year <= 9999 && record.month >= 1 && record.month <= 12 && record.day >= 1
        && record.day <= 31 && record.hour >= 0 && record.hour <= 23 && record.minute >= 0 && record.minute <= 59;
}

QString StatusText(const FaxRecord& record)
{
    // The incomplete mark wins over any hang-up status.
    if (record.reserved & kRecordIncomplete)
        return LoadResString(IDS_STATUS_INCOMPLETE);
    const unsigned status = record.hangupStatus;
    // Status 0 gives the OK text; status 53 fills 53 into the error format.
    return status == 0 ? QString(LoadResString(IDS_STATUS_OK))
                       : QString::asprintf(LoadResString(IDS_STATUS_ERROR), static_cast<int>(status));
}

// The groups of hang-up codes, each told by its first code's text: the phase of the call that
// failed. Codes 1 to 9 concern placing and ending the call.
struct HangupGroup {
    unsigned first;
    unsigned last;
    int text;
};
// The ranges run without gaps from 1 to 119, so only code 0 and codes above 119 can miss every
// group.
constexpr HangupGroup kHangupGroups[] = {
    {1, 9, IDS_HANGUP_CALL},
    {10, 19, IDS_HANGUP_BASE + 10},  // phase A: connecting
    {20, 39, IDS_HANGUP_BASE + 20},  // sending, phase B: agreeing on the settings
    {40, 49, IDS_HANGUP_BASE + 40},  // sending, phase C: the page data
    {50, 69, IDS_HANGUP_BASE + 50},  // sending, phase D: confirming the page
    {70, 89, IDS_HANGUP_BASE + 70},  // receiving, phase B
    {90, 99, IDS_HANGUP_BASE + 90},  // receiving, phase C
    {100, 119, IDS_HANGUP_BASE + 100}, // receiving, phase D
};

} // namespace

QString HangupMeaning(unsigned code)
{
    if (code <= 119) {
        // An empty loaded string means the code has no text of its own. Code 45 then falls to the
        // 40–49 group's text, while code 200 reaches the unknown text.
        if (const char* text = LoadResString(IDS_HANGUP_BASE + static_cast<int>(code)); *text != '\0')
            return text;
    }
    for (const HangupGroup& group : kHangupGroups) {
        if (code >= group.first && code <= group.last)
            return LoadResString(group.text);
    }
    return LoadResString(IDS_HANGUP_UNKNOWN);
}

QString StatusMeaning(const FaxRecord& record)
{
    if (record.reserved & kRecordIncomplete)
        return LoadResString(IDS_STATUS_MEANING_INCOMPLETE);
    if (record.hangupStatus == 0)
        return LoadResString(IDS_STATUS_MEANING_OK);
    return HangupMeaning(record.hangupStatus);
}

QString IsoDateTime(const FaxRecord& record)
{
    if (!IsDate(record) || record.second < 0 || record.second > 59)
        return QStringLiteral("---------- --:--:--");
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", record.year, record.month, record.day, record.hour,
                             record.minute, record.second);
}

QString FaxFileTitle(const FaxRecord& record)
{
    // `left(16)` keeps "YYYY-MM-DD HH:MM"; the colons become dashes because the result is a file
    // name.
    QString name = "Fax " + IsoDateTime(record).left(16).replace(':', '-');
    // Taken from the cell, so the station's control characters are already replaced; `trimmed`
    // drops surrounding blanks.
    const QString station = CellTexts(record)[COLUMN_FAX_NUMBER].trimmed();
    if (!station.isEmpty())
        name += ' ' + station;
    return name.replace('/', '-');
}

std::array<QString, COLUMN_COUNT> CellTexts(const FaxRecord& record)
{
    // `RecordText` stops at the field's end when the 21 bytes hold no NUL.
    const std::string_view faxNumber = RecordText(record.faxNumber);
    // The order must match `FaxColumn`. A duration of 125 shows as 02'05".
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
