// The texts that the fax list and `fax list` show for a log record: one per column, the time
// stamp in ISO form, and what the status means.
#pragma once

#include "FaxRecord.h"

#include <QString>

#include <array>

enum FaxColumn { COLUMN_DATE_TIME, COLUMN_FAX_NUMBER, COLUMN_STATUS, COLUMN_PAGES, COLUMN_DURATION, COLUMN_COUNT };

// Date and time without seconds (dashes when the fields are no date), sending station with
// its control characters replaced, "OK", "Error %d" or "Incomplete", pages, minutes'seconds".
std::array<QString, COLUMN_COUNT> CellTexts(const FaxRecord& record);

// The time stamp as ISO 8601 with seconds, "2026-12-13 15:29:05" (dashes when it is no date).
QString IsoDateTime(const FaxRecord& record);

// A name for a file made of the fax, without suffix: "Fax YYYY-MM-DD HH-MM station", safe as
// a file name (no '/', the station's control and format characters replaced).
QString FaxFileTitle(const FaxRecord& record);

// What the status column's text means, in plain words.
QString StatusMeaning(const FaxRecord& record);

// What a class 2 hang-up code (+FHNG) means: its own text, else that of its group (the
// phase of the call the code belongs to).
QString HangupMeaning(unsigned code);
