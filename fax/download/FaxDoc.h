// The document of the fax program: owns the modem session and runs a download into the fax
// log and the data folder it is given.
#pragma once

#include "CallStore.h"
#include "CallValues.h"
#include "DownloadObserver.h"
#include "FaxRecord.h"
#include "ModemSession.h"

#include <string>

class CFaxLog;
class CTiffWriter;

class CFaxDoc {
public:
    // `dataFolder` ends in '/'; the fax files are made there.
    CFaxDoc(CFaxLog& log, std::string dataFolder);

    // How the last download ended.
    enum class Outcome {
        NoFolder,   // the data folder cannot take new faxes; the modem was not asked
        Busy,       // another download into the data folder runs; the modem was not asked
        NoModem,    // no modem answered, or it refused the retrieval mode
        NoFaxes,    // the modem holds no calls
        Complete,   // every call stored; the modem was told to delete them unless DeleteFax is 0
        Incomplete, // the dialogue ended normally, but not everything could be stored, or the
                    // modem held other calls than those stored; it keeps all of them
        Failed,     // the modem answered "ERROR" or fell silent, or the log could not be read;
                    // the download stopped there
        Stopped,    // stopped on request; the calls stored before are kept, the modem keeps all
    };

    // Downloads every call stored in the modem, telling `observer` each record added, every
    // call's and page's progress and the messages. Returns 1 when at least one call was
    // processed, else 0. Once `stop` is set, the download ends after the exchange with the
    // modem under way (at once while it waits for the modem): the call in progress is not
    // stored, nothing is deleted from the modem, and the port is closed.
    int DownloadFaxes(DownloadObserver& observer, const StopFlag* stop = nullptr);

    Outcome LastOutcome() const { return outcome; }
    // The number of calls that the last download added to the log.
    int StoredCount() const { return storedCount; }
    // The number of calls of the last download that an earlier download had stored already.
    int RecognisedCount() const { return recognisedCount; }
    CModemSession& Session() { return session; }

private:
    int Download();
    int EndStopped(int processed);
    bool TakeStock();
    bool DownloadCall(int call);
    bool ReceiveCall(int call);
    void ReceivePage(int call, ReceivedPage& page);
    bool StorePage(ReceivedPage& page, int call, CTiffWriter& writer);
    bool PublishCall();
    void DiscardPart();
    bool RecordCall(bool complete);
    bool DeleteStoredCalls();
    bool FlushToDisk() const;
    void ReportOutcome(bool callsDeleted);
    void Tell(int stringId, NoticeKind kind = NoticeKind::Warning);
    void TellCount(int stringId, int count, NoticeKind kind = NoticeKind::Warning);
    void TellPath(int stringId, const std::string& path, const std::string& reason);
    static bool DeleteFaxEnabled();

    CFaxLog& log;
    const std::string dataFolder;
    CModemSession session;
    CCallStore store;
    DownloadObserver* observer = nullptr; // set for the time of a download
    int callCount = 0;
    Outcome outcome = Outcome::NoModem;
    int storedCount = 0;
    int recognisedCount = 0;
    bool logFailed = false;     // the log took no record: the download stops
    bool writeFailed = false;   // a fax file could not be written: the download stops
    bool countDiffers = false;  // the modem held other calls than those stored: none deleted
    bool deleteRefused = false; // the modem answered "ERROR" to deleting the stored calls

    // What the modem reported for the current call; reset at the start of every call.
    CallInfo callInfo;
    DcsParams dcsParams;
    int16_t hangupStatus = 0;
    uint16_t pageSize = 0;
    int32_t pageCounter = 0;
    int32_t pagesInFile = 0;
    std::string partPath; // the call's temporary fax file; empty until its first page is written
    int writeError = 0;   // why the call's pages could not be written (errno), 0 while they could
    std::string filePath; // the call's fax file once it has its own name
    FaxRecord record = {};
};
