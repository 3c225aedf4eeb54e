// The five texts that the fax list shows for a log record, one per column.
#pragma once

#include "FaxRecord.h"

#include <QString>

#include <array>

enum FaxColumn { COLUMN_DATE_TIME, COLUMN_FAX_NUMBER, COLUMN_STATUS, COLUMN_PAGES, COLUMN_DURATION, COLUMN_COUNT };

// Date and time without seconds (dashes when the fields are no date), sending station with
// its control characters replaced, "OK", "Error %d" or "Incomplete", pages, minutes'seconds".
std::array<QString, COLUMN_COUNT> CellTexts(const FaxRecord& record);
