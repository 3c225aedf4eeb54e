#include "TextSafety.h"

#include <gtest/gtest.h>

namespace {

struct SafetyCase {
    const char* text; // UTF-8
    const char* shown;
};

// Controls could drive a terminal; format characters reorder or hide what stands around them
// ("U+202E gnp.exe" would read "exe.png"). Letters of every script stay.
TEST(TextSafetyTest, ControlAndFormatCharactersAreReplacedAndLettersKept)
{
    const SafetyCase cases[] = {
        {"\x1b]2;owned\x07", "?]2;owned?"},
        {"12\r34\x7f\xc2\x85", "12?34??"},                          // CR, DEL, C1 NEL
        {"\xe2\x80\xae" "gnp.exe", "?gnp.exe"},                     // U+202E right-to-left override
        {"a\xe2\x80\xaa" "b\xe2\x80\xac" "c", "a?b?c"},             // U+202A, U+202C
        {"\xe2\x81\xa6" "x\xe2\x81\xa9", "?x?"},                    // U+2066 isolate, U+2069 pop
        {"\xe2\x80\x8b\xe2\x80\x8f\xef\xbb\xbf", "???"},            // U+200B, U+200F, U+FEFF
        {"tag\xf3\xa0\x80\x81", "tag?"},                            // U+E0001, beyond the BMP
        {"M\xc3\xbcller \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x93\xa0", "M\xc3\xbcller \xe6\x9d\xb1\xe4\xba\xac \xf0\x9f\x93\xa0"},
    };
    for (const SafetyCase& c : cases)
        EXPECT_EQ(WithoutControls(QString::fromUtf8(c.text)).toUtf8().toStdString(), c.shown) << c.text;
}

} // namespace
