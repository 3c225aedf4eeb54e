// The request of one LIBPrintDocument call and the sheets it goes to, shared by the printing
// of pictures and of texts.
#pragma once

#include <cstdint>
#include <memory>

#include "PrintSpool.h"
#include "lumetra.h"

class PrintSession
{
public:
    PrintSession(const char* deviceNames, const char* deviceMode, AbortProc abortProc, ProgressProc progress,
                 intptr_t user, int32_t* pageCounter, int32_t options);
    ~PrintSession();
    PrintSession(const PrintSession&) = delete;
    PrintSession& operator=(const PrintSession&) = delete;

    // The spool of the call, made with its printer context on first use; nullptr when no
    // printer context can be made.
    PrintSpool* Spool();
    // Puts the output in place after the last job; returns `result`, or LIB_ERR_PRINT when the
    // output cannot be written.
    int32_t Finish(int32_t result);

    int32_t Options() const { return options; }
    int32_t& PageCounter() { return *pageCounter; }
    void Progress(int32_t value, int32_t percent) const;
    ProgressProc ProgressCallback() const { return progress; }
    intptr_t User() const { return user; }
    // Asks the abort procedure whether to go on.
    bool Continue() const;

private:
    const char* deviceNames;
    const char* deviceMode;
    AbortProc abortProc;
    ProgressProc progress;
    intptr_t user;
    int32_t ownCounter = 0;
    int32_t* pageCounter;
    int32_t options;
    intptr_t contextHandle = 0;
    std::unique_ptr<PrintSpool> spool;
};
