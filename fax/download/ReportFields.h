// Reads the values of the modem's class 2 reports at their fixed character positions
// (the modem writes exactly one space after the report's colon).
#pragma once

#include "CallValues.h"

#include <string_view>

// The decimal number at `position`: blanks skipped, optional sign, digits up to the first
// non-digit; 0 without digits or when the token is shorter.
int32_t DecimalAt(std::string_view token, size_t position);

// "+FTIME: 95" → 95.
int32_t ReadDuration(std::string_view token);
// "+FTSI: "ID"" → at most 20 characters from behind the opening quote, up to the closing one.
void ReadFaxNumber(std::string_view token, CallInfo& info);
// "+FDCS: 1,5,0,2,0,0,0,0" → the eight single-character values; missing ones are NUL.
void ReadDcs(std::string_view token, DcsParams& dcs);
// "+FHNG: 0" → 0.
int32_t ReadHangupStatus(std::string_view token);
// "+FSIZE: 40" → 40.
int32_t ReadPageSize(std::string_view token);
// "+FPTS: 1,1100,0,0" → the four fields; missing ones are 0.
PageStatus ReadPageStatus(std::string_view token);
// "+FET: 2" → 2.
int32_t ReadPageEnd(std::string_view token);
