// One record of the fax log: exactly 324 bytes, little-endian, as stored in kelfax.dat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct FaxRecord {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    uint16_t hangupStatus;
    uint16_t reserved;
    int32_t pages;
    int32_t duration;
    int32_t unread;
    char faxNumber[21];
    char filePath[263];
};

// The mark in `reserved` of a call that was stored with a page missing; the modem kept the
// call, so the next download brings it again whole.
constexpr uint16_t kRecordIncomplete = 1;

static_assert(sizeof(FaxRecord) == 324);
static_assert(offsetof(FaxRecord, hangupStatus) == 24);
static_assert(offsetof(FaxRecord, pages) == 28);
static_assert(offsetof(FaxRecord, unread) == 36);
static_assert(offsetof(FaxRecord, faxNumber) == 40);
static_assert(offsetof(FaxRecord, filePath) == 61);

// Stores `text` and its NUL in a text field, zeroing the rest. A text that does not fit
// is refused (false) and the field is left as it was.
template <std::size_t N>
bool SetRecordText(char (&field)[N], std::string_view text)
{
    if (text.size() >= N)
        return false;
    std::memset(field, 0, N);
    if (!text.empty())
        std::memcpy(field, text.data(), text.size());
    return true;
}

// The text of a field, up to its NUL or the field's end.
template <std::size_t N>
std::string_view RecordText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// True when both records are of the same fax: the same time stamp and fax file.
inline bool SameFax(const FaxRecord& a, const FaxRecord& b)
{
    return std::memcmp(&a, &b, offsetof(FaxRecord, hangupStatus)) == 0 && RecordText(a.filePath) == RecordText(b.filePath);
}
