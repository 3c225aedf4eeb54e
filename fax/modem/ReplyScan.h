// The scanning of modem replies. The modem answers in lines ended by CR or LF; the serial line
// may cut them into reads anywhere, so a line that a read leaves unfinished is carried to the
// next one. Final result codes match whole lines, reports match when a line contains them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Tokens of one read, split at CR and LF. A run of separators is one separator and leading
// separators are skipped, so no token is empty. (The "AT" probe looks at one read only.)
std::vector<std::string> SplitReply(std::string_view bytes);

// The reply lines of a dialogue, assembled from reads of any size.
class ReplyLines {
public:
    // No reply line of the modem comes near this; a longer one is noise and is dropped whole,
    // so no part of it is ever read as a reply.
    static constexpr size_t kLongestLine = 256;

    // The lines that the bytes of one read complete, in order, without their CR and LF; empty
    // lines are skipped. The unfinished rest waits for the next read.
    std::vector<std::string> Take(std::string_view bytes);

private:
    std::string unfinished;
    bool overlong = false; // the unfinished line passed kLongestLine and is being skipped
};

// The reply to one command, read by read: every line is compared with the final result codes
// that end the reply; any other line goes to `onOther`.
class ReplyScanner {
public:
    static constexpr int kUnfinished = -1;
    using LineHandler = std::function<void(std::string_view line)>;

    explicit ReplyScanner(std::vector<std::string_view> finals, LineHandler onOther = nullptr);

    // Scans the bytes of one read. Returns the index in `finals` of the result code that ends
    // the reply (the bytes behind it are not scanned), or kUnfinished.
    int Take(std::string_view bytes);

private:
    ReplyLines lines;
    std::vector<std::string_view> finals;
    LineHandler onOther;
};

// A final result code ("OK", "ERROR", "CONNECT") counts only as the whole line.
inline bool IsFinal(std::string_view token, std::string_view code)
{
    return token == code;
}

// An information report ("+FDCS:") counts wherever it stands in the line.
inline bool Contains(std::string_view token, std::string_view report)
{
    return token.find(report) != std::string_view::npos;
}
