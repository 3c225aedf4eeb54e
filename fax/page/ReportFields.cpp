/*
 * Picks report values out of reply lines: ReportValue finds a report's name anywhere in a line and
 * yields the text behind it, and ReadNumber or Fields turns that text into a bounded number or
 * comma-separated fields. The Take functions choose through TakeFirstReport which single report a
 * line is read as, and they keep a field's old value when the new one is unreadable.
 */
#include "ReportFields.h"

#include "FaxRecord.h"
#include "ReplyScan.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::string_view kBlanks = " \t";

// An empty or all-blank text gives an empty view.
std::string_view SkipBlanks(std::string_view text)
{
    const size_t start = text.find_first_not_of(kBlanks);
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

// The text behind `report` in `line`, leading blanks skipped; nullopt without the report.
std::optional<std::string_view> ReportValue(std::string_view line, std::string_view report)
{
    // Only the first occurrence counts, and the value runs to the end of the line.
    const size_t found = line.find(report);
    if (found == std::string_view::npos)
        return std::nullopt;
    return SkipBlanks(line.substr(found + report.size()));
}

std::optional<int32_t> ReportNumber(std::string_view line, std::string_view report, int64_t low, int64_t high)
{
    const std::optional<std::string_view> value = ReportValue(line, report);
    return value ? ReadNumber(*value, low, high) : std::nullopt;
}

// The comma-separated fields of a report's value.
template <size_t N>
std::array<std::string_view, N> Fields(std::string_view value)
{
    // Fields after the last comma stay empty, and text behind the Nth comma is dropped. With N =
    // 4, "1,2" gives {"1", "2", "", ""} and "1,2,3,4,5" gives {"1", "2", "3", "4"}.
    std::array<std::string_view, N> fields{};
    for (std::string_view& field : fields) {
        const size_t comma = value.find(',');
        field = value.substr(0, comma);
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return fields;
}

// Calls `take` with the index of the first of `reports` that the line contains.
template <size_t N, class Take>
std::string_view TakeFirstReport(std::string_view line, const std::string_view (&reports)[N], Take take)
{
    // Reports are tried in the array's order, not in the order they appear in the line, so a
    // call-reply line that holds both "+FDCS:" and "+FTSI:" is read as "+FTSI:" only.
    for (size_t i = 0; i < N; ++i) {
        if (Contains(line, reports[i])) {
            take(i);
            return reports[i];
        }
    }
    return {};
}

} // namespace

std::optional<int32_t> ReadNumber(std::string_view text, int64_t low, int64_t high)
{
    text = SkipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int64_t value = 0;
    size_t digits = 0;
    // value is at most INT32_MAX before each step, so the int64 arithmetic cannot overflow.
    // Reading stops at the first non-digit, so " -42x" gives -42.
    for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        value = value * 10 + (text[digits] - '0');
        if (value > INT32_MAX)
            return std::nullopt; // more digits than any value in range can have
    }
    if (digits == 0)
        return std::nullopt;
    if (negative)
        value = -value;
    if (value < low || value > high)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> ReadDuration(std::string_view line)
{
    return ReportNumber(line, "+FTIME:", 0, INT32_MAX);
}

bool ReadFaxNumber(std::string_view line, CallInfo& info)
{
    // One less than the array's size; a longer identification is cut to this length.
    constexpr size_t kMaxLength = sizeof info.faxNumber - 1;
    std::optional<std::string_view> value = ReportValue(line, "+FTSI:");
    if (!value)
        return false;
    std::string_view id = *value;
    // Without a closing quote, the identification runs to the end of the line.
    if (!id.empty() && id[0] == '"') {
        // The identification ends at its closing quote, which is not part of it.
        id.remove_prefix(1);
        id = id.substr(0, id.find('"'));
    } else {
        // For an empty value, npos + 1 wraps to 0, so the id stays empty.
        id = id.substr(0, id.find_last_not_of(kBlanks) + 1);
    }
    SetRecordText(info.faxNumber, id.substr(0, kMaxLength));
    return true;
}

void ReadDcs(std::string_view line, DcsParams& dcs)
{
    const std::optional<std::string_view> value = ReportValue(line, "+FDCS:");
    if (!value)
        return;
    const auto fields = Fields<sizeof dcs.values>(*value);
    for (size_t k = 0; k < fields.size(); ++k) {
        std::string_view field = SkipBlanks(fields[k]);
        field = field.substr(0, field.find_last_not_of(kBlanks) + 1);
        // Blanks around a field are ignored: " 5 " gives '5', while "10" or "" gives NUL.
        dcs.values[k] = field.size() == 1 && field[0] >= '0' && field[0] <= '9' ? field[0] : '\0';
    }
}

std::optional<int32_t> ReadHangupStatus(std::string_view line)
{
    return ReportNumber(line, "+FHNG:", 0, 255);
}

std::optional<uint16_t> ReadPageSize(std::string_view line)
{
    const std::optional<int32_t> size = ReportNumber(line, "+FSIZE:", 0, UINT16_MAX);
    return size ? std::optional<uint16_t>(static_cast<uint16_t>(*size)) : std::nullopt;
}

PageStatus ReadPageStatus(std::string_view line)
{
    const std::optional<std::string_view> value = ReportValue(line, "+FPTS:");
    if (!value)
        return {};
    const auto fields = Fields<4>(*value);
    // A missing or unreadable field becomes 0 and does not fail the whole report.
    const auto field = [&](size_t k) { return ReadNumber(fields[k], INT32_MIN, INT32_MAX).value_or(0); };
    return {field(0), field(1), field(2), field(3)};
}

std::optional<int32_t> ReadPageEnd(std::string_view line)
{
    return ReportNumber(line, "+FET:", 0, 2);
}

std::optional<int32_t> ReadCallCount(std::string_view line)
{
    // There is no report name here, so the number is read from the line's start, and any text
    // behind its digits is ignored.
    return ReadNumber(line, 0, INT32_MAX);
}

std::string_view TakeCallReport(std::string_view line, CallInfo& info, DcsParams& dcs)
{
    static const std::string_view reports[] = {"+FCON", "+FTIME:", "+FTSI:", "+FDCS:"};
    // "+FCON" (index 0) carries no value and is only returned by name.
    return TakeFirstReport(line, reports, [&](size_t report) {
        switch (report) {
        case 1: info.duration = ReadDuration(line).value_or(info.duration); break;
        case 2: ReadFaxNumber(line, info); break;
        case 3: ReadDcs(line, dcs); break;
        default: break;
        }
    });
}

std::string_view TakePageRequestReport(std::string_view line, DcsParams& dcs, uint16_t& pageSize,
                                       int16_t& hangupStatus)
{
    static const std::string_view reports[] = {"+FCFR", "+FDCS:", "+FHNG:", "+FSIZE:"};
    return TakeFirstReport(line, reports, [&](size_t report) {
        switch (report) {
        case 1: ReadDcs(line, dcs); break;
        // The range 0 to 255 fits int16_t, and an unreadable status leaves hangupStatus unchanged.
        case 2: hangupStatus = static_cast<int16_t>(ReadHangupStatus(line).value_or(hangupStatus)); break;
        case 3: pageSize = ReadPageSize(line).value_or(pageSize); break;
        default: break;
        }
    });
}

std::string_view TakePageStatusReport(std::string_view line, PageStatus& status, int32_t& pageEnd)
{
    static const std::string_view reports[] = {"+FET:", "+FPTS:"};
    return TakeFirstReport(line, reports, [&](size_t report) {
        // A "+FPTS:" line replaces all four fields, and a "+FET:" line leaves status untouched.
        if (report == 0)
            pageEnd = ReadPageEnd(line).value_or(pageEnd);
        else
            status = ReadPageStatus(line);
    });
}
