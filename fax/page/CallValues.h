// Values the modem reports during a download: per call (duration, station identification,
// session parameters) and per page (page status).
#pragma once

#include <cstdint>

struct CallInfo {
    int32_t duration = 0;
    char faxNumber[21] = {}; // at most 20 characters and a NUL
};

// The eight session parameters of "+FDCS:" as single characters: vr, br, wd, ln, df, ec, bf, st.
struct DcsParams {
    char values[8] = {};

    // Vertical resolution: '1' is fine.
    char vr() const { return values[0]; }
};

struct PageStatus {
    int32_t result = 0;
    int32_t lineCount = 0;
    int32_t badLines = 0;
    int32_t consecutiveBadLines = 0;
};
