// One record of the fax log: exactly 324 bytes, little-endian, as stored in kelfax.dat.
#pragma once

#include <cstddef>
#include <cstdint>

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

static_assert(sizeof(FaxRecord) == 324);
static_assert(offsetof(FaxRecord, hangupStatus) == 24);
static_assert(offsetof(FaxRecord, pages) == 28);
static_assert(offsetof(FaxRecord, unread) == 36);
static_assert(offsetof(FaxRecord, faxNumber) == 40);
static_assert(offsetof(FaxRecord, filePath) == 61);
