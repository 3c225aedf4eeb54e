// The reply to AT+PCALL=n as the emulated modem sends it, read in pieces cut anywhere, gives
// the same final result and values: station identifications of every length from 0 to 20,
// durations of 1 to 4 digits, command echo on and off, reports with and without the blank
// after the colon and the station id with and without quotes.
#include "ModemDialogue.h"
#include "ReplyScan.h"
#include "ReportFields.h"

#include <gtest/gtest.h>

namespace {

struct CallValues {
    int final = ReplyScanner::kUnfinished;
    CallInfo info;
    DcsParams dcs;
};

// Scans `reply` as reads would deliver it: the bytes up to `cut`, then reads of 80 bytes.
CallValues ScanCutReply(std::string_view reply, size_t cut)
{
    CallValues values;
    ReplyScanner scanner({"OK", "ERROR"},
                         [&](std::string_view line) { TakeCallReport(line, values.info, values.dcs); });
    values.final = scanner.Take(reply.substr(0, cut));
    for (size_t start = cut; values.final == ReplyScanner::kUnfinished && start < reply.size(); start += 80)
        values.final = scanner.Take(reply.substr(start, 80));
    return values;
}

TEST(CallReply, GivesTheSameValuesWhereverTheReadsCutIt)
{
    const std::string digits = "12345678901234567890";
    for (const auto& [echo, otherModem] : {std::pair{true, false}, {false, false}, {true, true}, {false, true}}) {
        for (size_t length = 0; length <= digits.size(); ++length) {
            for (const int duration : {7, 45, 345, 2345}) {
                EmulatedCall call;
                call.stationId = digits.substr(0, length);
                call.duration = duration;
                call.pages.push_back({{0x00}, true});
                ModemOptions options;
                options.echo = echo;
                options.reportBlank = !otherModem;
                options.quotedStationId = !otherModem;
                ModemDialogue modem({call}, options);
                modem.Receive("AT+PFAX=1\r");
                const std::string reply = modem.Receive("AT+PCALL=1\r");
                for (size_t cut = 0; cut <= reply.size(); ++cut) {
                    const CallValues values = ScanCutReply(reply, cut);
                    const bool same = values.final == 0 && values.info.duration == duration
                        && values.info.faxNumber == call.stationId && values.dcs.vr() == '1';
                    if (!same) {
                        ADD_FAILURE() << "echo " << echo << ", other modem's reports " << otherModem << ", id of " << length << ", duration " << duration
                                      << ", cut at " << cut << ": final " << values.final << ", duration "
                                      << values.info.duration << ", id \"" << values.info.faxNumber << "\"";
                        break;
                    }
                }
            }
        }
    }
}

} // namespace
