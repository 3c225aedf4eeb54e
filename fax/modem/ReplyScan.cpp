#include "ReplyScan.h"

namespace {
std::vector<std::string> Split(std::string_view bytes, std::string_view separators)
{
    std::vector<std::string> tokens;
    size_t start = bytes.find_first_not_of(separators);
    while (start != std::string_view::npos) {
        const size_t end = bytes.find_first_of(separators, start);
        tokens.emplace_back(bytes.substr(start, end - start));
        start = bytes.find_first_not_of(separators, end);
    }
    return tokens;
}
} // namespace

std::vector<std::string> SplitReply(std::string_view bytes)
{
    return Split(bytes, "\r\n");
}

std::vector<std::string> SplitListing(std::string_view bytes)
{
    return Split(bytes, "\r\n ");
}
