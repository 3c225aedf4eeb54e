// The acceptance checks of the setup dialogs: each field's rule, its message and the field
// that gets the focus, in the order the dialogs run them. Passing values go into ModemSettings.
#pragma once

#include "ModemSettings.h"

#include <optional>
#include <string>

// The first failing check: the message's string number and the control to focus.
struct CheckFailure {
    int message;
    int focus;
};
using CheckResult = std::optional<CheckFailure>;

// Dialog 101's fields as typed.
struct SetupFields {
    std::string rings;
    std::string password;
    std::string startAfter;
    std::string pagerNumber;
    std::string pagerDisplay;
    bool tollSaver = false;
    bool remoteRetrieval = false;
    bool voiceNotify = false;
};

// Dialog 102's fields as typed.
struct PagerFields {
    std::string prefix;
    std::string suffix;
    std::string delimiter;
    std::string delay;
};

// Dialog 104's fields as typed.
struct ForwardingFields {
    std::string localFaxNumber;
    std::string targetFaxNumber;
    bool faxForwarding = false;
};

// Dialog 101's checks end with those of everything the three stored strings carry, values of
// the other dialogs and read back from the modem included: only printable ASCII, and nothing
// that the modem's listing would not give back unchanged.
CheckResult AcceptSetupFields(const SetupFields& fields, ModemSettings& settings);
CheckResult AcceptPagerFields(const PagerFields& fields, ModemSettings& settings);
CheckResult AcceptForwardingFields(const ForwardingFields& fields, ModemSettings& settings);

// A field read as a signed decimal number; empty counts as 0. False when it is no number.
bool ReadFieldNumber(const std::string& text, int& value);

// Printable plain ASCII (0x20 to 0x7E) only: what may go into an AT command. A control
// character would end the command early and start another one.
bool IsModemText(const std::string& text);
