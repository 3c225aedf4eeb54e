// The document of the fax program: owns the modem session and runs a download.
#pragma once

#include "CallValues.h"
#include "FaxRecord.h"
#include "ModemSession.h"

#include <functional>
#include <string>
#include <vector>

class CTiffWriter;

class CFaxDoc {
public:
    // How the last download ended.
    enum class Outcome {
        NoModem,    // no modem answered, or it refused the retrieval mode
        NoFaxes,    // the modem holds no calls
        Complete,   // every call stored; the modem was told to delete them unless DeleteFax is 0
        Incomplete, // the dialogue ended normally, but not everything could be stored
        Failed,     // the modem answered "ERROR" or fell silent; the download stopped there
    };

    // Downloads every call stored in the modem; recordAdded runs after each call's record
    // has been appended to the log. Returns 1 when at least one call was processed, else 0.
    int DownloadFaxes(const std::function<void(const FaxRecord&)>& recordAdded);

    Outcome LastOutcome() const { return outcome; }
    // The number of calls that the last download added to the log.
    int StoredCount() const { return storedCount; }
    CModemSession& Session() { return session; }

private:
    bool DownloadCall(int call, const std::function<void(const FaxRecord&)>& recordAdded);
    bool ReceiveCall(int call);
    bool StorePage(ReceivedPage& page, int call, CTiffWriter& writer);
    bool RecordCall(bool complete);
    bool FlushToDisk() const;
    void ReportOutcome(bool callsDeleted);
    static bool DeleteFaxEnabled();

    CModemSession session;
    Outcome outcome = Outcome::NoModem;
    int storedCount = 0;
    bool logFailed = false;              // the log took no record: the download stops
    std::vector<std::string> storedFiles; // the fax files of this download, to flush

    // What the modem reported for the current call; reset at the start of every call.
    CallInfo callInfo;
    DcsParams dcsParams;
    int16_t hangupStatus = 0;
    uint16_t pageSize = 0;
    PageStatus pageStatus;
    int32_t pageCounter = 0;
    std::string filePath; // the call's fax file; empty until its first page is stored
    FaxRecord record = {};
};
