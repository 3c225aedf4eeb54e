// One read's bytes become tokens at CR and LF; final codes count only as whole tokens.
#include "ReplyScan.h"

#include <gtest/gtest.h>

using Tokens = std::vector<std::string>;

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

TEST(ReplyScan, SplitsTheListingAlsoAtSpaces)
{
    EXPECT_EQ(SplitListing("\r\nB1 E1  Q0\r\n1=12,1,34\r\n2=555 p\r\n\r\nOK\r\n"),
        (Tokens { "B1", "E1", "Q0", "1=12,1,34", "2=555", "p", "OK" }));
}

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
