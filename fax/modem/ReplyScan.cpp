/*
 * Splits modem bytes at CR and LF: SplitReply tokenizes one read alone, ReplyLines carries the
 * unfinished line between reads, and ReplyScanner matches each completed line against its final
 * codes.
 */
#include "ReplyScan.h"

namespace {
constexpr std::string_view kLineEnds = "\r\n";
}

std::vector<std::string> SplitReply(std::string_view bytes)
{
    std::vector<std::string> tokens;
    size_t start = bytes.find_first_not_of(kLineEnds);
    while (start != std::string_view::npos) {
        const size_t end = bytes.find_first_of(kLineEnds, start);
        // When end is npos, end - start exceeds the rest, so substr takes all of it.
        tokens.emplace_back(bytes.substr(start, end - start));
        start = bytes.find_first_not_of(kLineEnds, end);
    }
    return tokens;
}

std::vector<std::string> ReplyLines::Take(std::string_view bytes)
{
    std::vector<std::string> complete;
    while (!bytes.empty()) {
        const size_t end = bytes.find_first_of(kLineEnds);
        const std::string_view piece = bytes.substr(0, end);
        // A line that would pass kLongestLine loses what was kept and stays overlong until its
        // line end, so no tail of it becomes a line. For example, 300 noise bytes followed by
        // "OK\r" give no line.
        if (!overlong && unfinished.size() + piece.size() <= kLongestLine)
            unfinished.append(piece);
        else {
            overlong = true;
            unfinished.clear();
        }
        if (end == std::string_view::npos)
            break;
        // An empty piece, for example between CR and LF, is not a line.
        if (!overlong && !unfinished.empty())
            complete.push_back(std::move(unfinished));
        unfinished.clear();
        overlong = false;
        bytes.remove_prefix(end + 1);
    }
    return complete;
}

ReplyScanner::ReplyScanner(std::vector<std::string_view> finals, LineHandler onOther)
    : finals(std::move(finals))
    , onOther(std::move(onOther))
{
}

int ReplyScanner::Take(std::string_view bytes)
{
    for (const std::string& line : lines.Take(bytes)) {
        for (size_t i = 0; i < finals.size(); ++i)
            if (IsFinal(line, finals[i]))
                return static_cast<int>(i);
        if (onOther)
            onOther(line);
    }
    return kUnfinished;
}
