/*
 * Pulls values out of modem report tokens at fixed offsets. DecimalAt parses a signed decimal from
 * a given position, and each numeric reader calls it at the offset just past its report's prefix.
 * The fax number, DCS and page-status readers cut up the token themselves.
 */
#include "ReportFields.h"

#include "FaxRecord.h"

#include <algorithm>
#include <array>

int32_t DecimalAt(std::string_view token, size_t position)
{
    size_t i = position;
    while (i < token.size() && (token[i] == ' ' || token[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    int64_t value = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (token[i] - '0'), INT32_MAX); // clamped, never wraps
    return static_cast<int32_t>(negative ? -value : value);
}

int32_t ReadDuration(std::string_view token)
{
    return DecimalAt(token, 8);
}

void ReadFaxNumber(std::string_view token, CallInfo& info)
{
    constexpr size_t kStart = 8;
    constexpr size_t kMaxLength = sizeof info.faxNumber - 1;
    // Offset 8 skips "+FTSI: " and the opening quote; the clamped start gives an empty id for a
    // short token.
    std::string_view id = token.substr(std::min(kStart, token.size()), kMaxLength);
    // The identification ends at its closing quote, which is not part of it.
    id = id.substr(0, id.find('"'));
    SetRecordText(info.faxNumber, id);
}

void ReadDcs(std::string_view token, DcsParams& dcs)
{
    for (size_t k = 0; k < std::size(dcs.values); ++k) {
        // Values stand at every other character from 7: in "+FDCS: 1,5", k=0 reads position 7 and
        // k=1 reads position 9.
        const size_t position = 7 + 2 * k;
        dcs.values[k] = position < token.size() ? token[position] : '\0';
    }
}

int32_t ReadHangupStatus(std::string_view token)
{
    return DecimalAt(token, 7);
}

int32_t ReadPageSize(std::string_view token)
{
    return DecimalAt(token, 8);
}

PageStatus ReadPageStatus(std::string_view token)
{
    std::array<int32_t, 4> fields{};
    size_t start = 7;
    for (int32_t& field : fields) {
        if (start > token.size())
            break;
        field = DecimalAt(token, start);
        const size_t comma = token.find(',', start);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return {fields[0], fields[1], fields[2], fields[3]};
}

int32_t ReadPageEnd(std::string_view token)
{
    return DecimalAt(token, 6);
}
