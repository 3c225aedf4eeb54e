// The scanning of modem replies: the bytes of one read, and only those, split into tokens at
// CR and LF; final result codes match whole tokens, reports match when a token contains them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Tokens of one read, split at CR and LF. A run of separators is one separator and leading
// separators are skipped, so no token is empty.
std::vector<std::string> SplitReply(std::string_view bytes);

// The same, also split at spaces (the reading of the modem's AT&V listing).
std::vector<std::string> SplitListing(std::string_view bytes);

// A final result code ("OK", "ERROR", "CONNECT") counts only as the whole token.
inline bool IsFinal(std::string_view token, std::string_view code)
{
    return token == code;
}

// An information report ("+FDCS:") counts wherever it stands in the token.
inline bool Contains(std::string_view token, std::string_view report)
{
    return token.find(report) != std::string_view::npos;
}
