// The print session of one LIBPrintDocument call: its printer context, spool and callbacks.
#include "PrintSession.h"

#include "PrinterContext.h"

// Without a caller's counter, pages are counted in the session's own member, so PageCounter always
// has somewhere to count.
PrintSession::PrintSession(const char* names, const char* mode, AbortProc abort, ProgressProc progressProc,
                           intptr_t userValue, int32_t* counter, int32_t printOptions)
    : deviceNames(names), deviceMode(mode), abortProc(abort), progress(progressProc), user(userValue),
      pageCounter(counter ? counter : &ownCounter), options(printOptions)
{
}

PrintSession::~PrintSession()
{
    // The spool keeps a reference to the context behind contextHandle, so it must go before that
    // context is deleted.
    spool.reset();
    if (contextHandle)
        LIBDeletePrinterDC(contextHandle);
}

PrintSpool* PrintSession::Spool()
{
    if (!spool) {
        // A failed attempt leaves contextHandle zero, and the next call tries again.
        contextHandle = LIBGetPrinterDC(deviceNames, deviceMode);
        if (contextHandle)
            spool = std::make_unique<PrintSpool>(*FindPrinterContext(contextHandle));
    }
    return spool.get();
}

int32_t PrintSession::Finish(int32_t result)
{
    // A spool failure replaces only a success; an earlier error code is returned unchanged.
    if (spool && !spool->Finish() && result == 0)
        return LIB_ERR_PRINT;
    return result;
}

void PrintSession::Progress(int32_t value, int32_t percent) const
{
    if (progress)
        progress(user, value, percent);
}

bool PrintSession::Continue() const
{
    // Without an abort procedure printing goes on; otherwise an answer of zero stops it.
    return !abortProc || abortProc(contextHandle, 0) != 0;
}
