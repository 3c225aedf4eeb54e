// The document of the fax program: owns the modem session and runs a download.
#pragma once

#include "FaxRecord.h"

#include <functional>

class CFaxDoc {
public:
    // Downloads every call stored in the modem; recordAdded runs after each call's record
    // has been appended to the log. Returns 1 on success, 0 on failure.
    int DownloadFaxes(const std::function<void(const FaxRecord&)>& recordAdded);
};
