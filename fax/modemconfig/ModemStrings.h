// The three strings the modem stores for us, in both directions: composed from ModemSettings
// for AT&Z1= (fax forwarding), AT&Z2= (pager dial string) and AT&Z3= (parameters), and
// parsed back from the modem's AT&V listing.
#pragma once

#include "ModemSettings.h"

#include <optional>
#include <string>
#include <string_view>

// Dial pauses (commas) that stand for the pager delay: one comma per two seconds, rounded up.
int PauseCommaCount(int pagerDelay);

// The pager dial string from the number and display as typed and the pager values of `settings`.
std::string ComposePagerString(const std::string& number, const std::string& display,
                               const ModemSettings& settings);

std::string ComposeForwardingString(const ModemSettings& settings);
std::string ComposeParameterString(const ModemSettings& settings);

// The stored strings found in the listing so far; a slot the listing did not name stays empty.
struct ListedSlots {
    std::optional<std::string> forwarding;
    std::optional<std::string> pager;
    std::optional<std::string> parameters;
    bool ended = false; // the listing's closing "OK" arrived

    // The listing was read to its end and named slot 3, the one that holds most settings.
    bool Whole() const { return ended && parameters.has_value(); }
};

// Takes one line of the listing. Modems list their stored strings one per line, in padded
// columns or side by side, so an item may stand anywhere in the line: at its start or behind
// white space, the slot digit (after "&Z" on some modems) and "=", then the text up to the
// next such item or the line's end, without the padding behind it. Items "1=" to "3=" give
// their slots; a later item replaces an earlier one.
void TakeListingLine(std::string_view line, ListedSlots& slots);

// A stored string holding white space followed by an item's start (a digit and "=", or "&Z",
// a digit and "=") would be cut there when listed: such a value cannot be stored.
bool CutByListing(std::string_view text);

// Takes the listed strings into `settings`; a slot missing or not parsing leaves its values.
void ApplyListedSlots(const ListedSlots& slots, ModemSettings& settings);

// The three strings composed from `settings` (the pager string from `number` and `display` as
// typed) and read back as the modem would list them: the name of the first setting that would
// not come back unchanged, in the order of ModemSettings, or "" when all of them would.
std::string FirstValueNotReadBack(const ModemSettings& settings, const std::string& number,
                                  const std::string& display);
