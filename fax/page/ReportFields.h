// Reads the values of the modem's class 2 reports. A report may stand anywhere in its line; its
// value starts right behind the report's name, with or without blanks after the colon. A value
// that is missing, not a number or out of its range counts as not reported.
#pragma once

#include "CallValues.h"

#include <cstdint>
#include <optional>
#include <string_view>

// A decimal number at the start of `text`: blanks skipped, optional sign, at least one digit,
// read up to the first non-digit; nullopt without digits or outside [low, high].
std::optional<int32_t> ReadNumber(std::string_view text, int64_t low, int64_t high);

// "+FTIME: 95" → 95 seconds (0 or more).
std::optional<int32_t> ReadDuration(std::string_view line);
// "+FTSI: "ID"" or "+FTSI: ID" → at most 20 characters, without the quotes. False when the
// line holds no "+FTSI:".
bool ReadFaxNumber(std::string_view line, CallInfo& info);
// "+FDCS: 1,5,0,2,0,0,0,0" → the eight single-digit values; a value missing or not a single
// digit becomes NUL.
void ReadDcs(std::string_view line, DcsParams& dcs);
// "+FHNG: 0" → 0 (0 to 255).
std::optional<int32_t> ReadHangupStatus(std::string_view line);
// "+FSIZE: 40" → 40 kilobytes (0 to 65535).
std::optional<uint16_t> ReadPageSize(std::string_view line);
// "+FPTS: 1,1100,0,0" → the four fields; missing or unreadable ones are 0.
PageStatus ReadPageStatus(std::string_view line);
// "+FET: 2" → 2 (0 to 2).
std::optional<int32_t> ReadPageEnd(std::string_view line);
// The reply line to AT+PCALL=? that holds the number of stored calls and nothing else;
// nullopt for any other line, which says nothing of how many calls there are.
std::optional<int32_t> ReadCallCount(std::string_view line);

// The reports of the three exchanges that carry values. Each takes the values of the first
// report that the line contains, in the order the exchange lists them, and returns that
// report's name; an empty name for a line that holds none of them.

// After AT+PCALL=n: "+FCON", "+FTIME:", "+FTSI:", "+FDCS:".
std::string_view TakeCallReport(std::string_view line, CallInfo& info, DcsParams& dcs);
// After AT+FDR: "+FCFR", "+FDCS:", "+FHNG:", "+FSIZE:".
std::string_view TakePageRequestReport(std::string_view line, DcsParams& dcs, uint16_t& pageSize,
                                       int16_t& hangupStatus);
// After the page data: "+FET:", "+FPTS:".
std::string_view TakePageStatusReport(std::string_view line, PageStatus& status, int32_t& pageEnd);
