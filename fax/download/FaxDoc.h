// The document of the fax program: owns the modem session and runs a download into the fax
// log and the data folder it is given.
#pragma once

#include "CallValues.h"
#include "DownloadObserver.h"
#include "FaxRecord.h"
#include "ModemSession.h"

#include <string>
#include <vector>

class CFaxLog;
class CTiffWriter;

class CFaxDoc {
public:
    // `dataFolder` ends in '/'; the fax files are made there.
    CFaxDoc(CFaxLog& log, std::string dataFolder);

    // How the last download ended.
    enum class Outcome {
        NoModem,    // no modem answered, or it refused the retrieval mode
        NoFaxes,    // the modem holds no calls
        Complete,   // every call stored; the modem was told to delete them unless DeleteFax is 0
        Incomplete, // the dialogue ended normally, but not everything could be stored
        Failed,     // the modem answered "ERROR" or fell silent; the download stopped there
    };

    // Downloads every call stored in the modem, telling `observer` each record added, every
    // page's progress and the messages. Returns 1 when at least one call was processed, else 0.
    int DownloadFaxes(DownloadObserver& observer);

    Outcome LastOutcome() const { return outcome; }
    // The number of calls that the last download added to the log.
    int StoredCount() const { return storedCount; }
    CModemSession& Session() { return session; }

private:
    int Download();
    bool DownloadCall(int call);
    bool ReceiveCall(int call);
    void ReceivePage(int call, ReceivedPage& page);
    void Tell(int stringId, NoticeKind kind = NoticeKind::Warning);
    void TellCount(int stringId, int count);
    bool StorePage(ReceivedPage& page, int call, CTiffWriter& writer);
    bool RecordCall(bool complete);
    bool FlushToDisk() const;
    void ReportOutcome(bool callsDeleted);
    static bool DeleteFaxEnabled();

    CFaxLog& log;
    const std::string dataFolder;
    CModemSession session;
    DownloadObserver* observer = nullptr; // set for the time of a download
    int callCount = 0;
    Outcome outcome = Outcome::NoModem;
    int storedCount = 0;
    bool logFailed = false;              // the log took no record: the download stops
    std::vector<std::string> storedFiles; // the fax files of this download, to flush

    // What the modem reported for the current call; reset at the start of every call.
    CallInfo callInfo;
    DcsParams dcsParams;
    int16_t hangupStatus = 0;
    uint16_t pageSize = 0;
    int32_t pageCounter = 0;
    std::string filePath; // the call's fax file; empty until its first page is stored
    FaxRecord record = {};
};
