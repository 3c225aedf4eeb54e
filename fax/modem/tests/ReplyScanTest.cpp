// Replies become lines at CR and LF however the reads cut them; final codes count only as whole
// lines.
#include "ReplyScan.h"

#include <gtest/gtest.h>

using Tokens = std::vector<std::string>;

// Shows that CR and LF separate alike and a run of them yields no empty token. A fragment without
// a line end still comes back as a token ("no end", "\nO"). A NUL byte is kept as data.
TEST(ReplyScan, SplitsOneReadAtRunsOfCrAndLfWithoutEmptyTokens)
{
    const struct {
        std::string read;
        Tokens tokens;
    } cases[] = {
        { "", {} },
        { "\r\n\r\n", {} },
        { "\r\nOK\r\n", { "OK" } },
        { "AT+PCALL=?\r\r\n3\r\n\r\nOK\r\n", { "AT+PCALL=?", "3", "OK" } },
        { "\r\n+FTSI: \"+1 555 0100\"\r\n", { "+FTSI: \"+1 555 0100\"" } },
        { "\nO", { "O" } },
        { "K\r\n", { "K" } },
        { "no end", { "no end" } },
        { std::string("A\0B\rC", 5), { std::string("A\0B", 3), "C" } },
    };
    for (const auto& test : cases)
        EXPECT_EQ(SplitReply(test.read), test.tokens) << test.read;
}

// The same reply cut into reads at every position, and into reads of every size, gives the
// same lines.
TEST(ReplyLines, GivesTheSameLinesHoweverTheReadsCutTheReply)
{
    // The trailing "rest" has no line end and is not among the expected lines, so ReplyLines holds
    // back an unended tail. The "\r\r\n" after the echo and the blank line before OK add nothing.
    const std::string reply = "AT+PCALL=1\r\r\n+FCON\r\n+FTIME: 45\r\n+FTSI: \"1234\"\r\n\r\nOK\r\nrest";
    const Tokens whole = { "AT+PCALL=1", "+FCON", "+FTIME: 45", "+FTSI: \"1234\"", "OK" };
    // cut runs up to reply.size() inclusive, so an empty first read and an empty second read are
    // both tried.
    for (size_t cut = 0; cut <= reply.size(); ++cut) {
        ReplyLines lines;
        Tokens got = lines.Take(std::string_view(reply).substr(0, cut));
        const Tokens rest = lines.Take(std::string_view(reply).substr(cut));
        got.insert(got.end(), rest.begin(), rest.end());
        EXPECT_EQ(got, whole) << "cut at " << cut;
    }
    // The last read of each pass may be shorter than size; substr clamps it.
    for (size_t size = 1; size <= reply.size(); ++size) {
        ReplyLines lines;
        Tokens got;
        for (size_t start = 0; start < reply.size(); start += size) {
            const Tokens some = lines.Take(std::string_view(reply).substr(start, size));
            got.insert(got.end(), some.begin(), some.end());
        }
        EXPECT_EQ(got, whole) << "reads of " << size;
    }
}

// A line exactly kLongestLine long is still delivered. The next one is longer, so everything up to
// its CR LF is discarded, including the ",5,0" that arrives in a later read. The "O" after that
// line end joins the later "K" into a normal line.
TEST(ReplyLines, DropsALineLongerThanTheBoundWholeAndGoesOnAfterIt)
{
    ReplyLines lines;
    const std::string longest(ReplyLines::kLongestLine, 'x');
    EXPECT_EQ(lines.Take(longest + "\r\n"), Tokens { longest });
    EXPECT_TRUE(lines.Take("+FDCS: 1" + std::string(ReplyLines::kLongestLine, ' ')).empty());
    EXPECT_TRUE(lines.Take(",5,0\r\nO").empty()) << "no part of the long line is a reply";
    EXPECT_EQ(lines.Take("K\r\n"), Tokens { "OK" });
}

// "O" and "K" arrive in separate reads and count only once the CR LF completes the line. The
// result 0 is the index of "OK" in the list. "+FHNG: 0", in the same read as the final code, never
// reaches the callback.
TEST(ReplyScanner, EndsAtAFinalCodeSplitAcrossReadsAndPassesTheOtherLines)
{
    Tokens others;
    ReplyScanner reply({ "OK", "ERROR" }, [&](std::string_view line) { others.emplace_back(line); });
    EXPECT_EQ(reply.Take("\r\n3\r\n\r\nO"), ReplyScanner::kUnfinished);
    EXPECT_EQ(reply.Take("K"), ReplyScanner::kUnfinished) << "a line counts only when it is complete";
    EXPECT_EQ(reply.Take("\r\n+FHNG: 0\r\n"), 0);
    EXPECT_EQ(others, Tokens { "3" }) << "nothing behind the final code is scanned";
}

// IsFinal needs the token to equal the text exactly, so a trailing space or a prefix fails it.
// Contains finds the text anywhere in the token: "  +FHNG: 0" contains "+FHNG:", but "+FHNG 0"
// lacks the colon.
TEST(ReplyScan, FinalCodesMatchWholeTokensAndReportsMatchAnywhere)
{
    const struct {
        const char* token;
        const char* text;
        bool final;
        bool contained;
    } cases[] = {
        { "OK", "OK", true, true },
        { "OK ", "OK", false, true },
        { "NOK", "OK", false, true },
        { "O", "OK", false, false },
        { "CONNECT 14400", "CONNECT", false, true },
        { "+FDCS: 1,5,0,2,0,0,0,0", "+FDCS:", false, true },
        { "  +FHNG: 0", "+FHNG:", false, true },
        { "+FHNG 0", "+FHNG:", false, false },
    };
    for (const auto& test : cases) {
        EXPECT_EQ(IsFinal(test.token, test.text), test.final) << test.token;
        EXPECT_EQ(Contains(test.token, test.text), test.contained) << test.token;
    }
}
