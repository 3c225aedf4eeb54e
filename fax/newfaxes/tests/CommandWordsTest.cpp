// A command of the user's is split into words once, as written, and each placeholder is filled
// inside its own word: a sender's blanks and quotes never split a word or start a new one.
#include "CommandWords.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandWords, SplitAsWrittenWithQuotesAndBackslashes)
{
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"", {}},
        {"  lp   -d office  ", {"lp", "-d", "office"}},
        {"mail-fax 'Anna B' \"x \\\"y\\\" \\\\ z\"", {"mail-fax", "Anna B", "x \"y\" \\ z"}},
        {"a\\ b c'd e'f \"\"", {"a b", "cd ef", ""}},
        {"echo $HOME *.tif >out; rm", {"echo", "$HOME", "*.tif", ">out;", "rm"}},
        {"'single \\ keeps' \"double \\n keeps\"", {"single \\ keeps", "double \\n keeps"}},
    };
    for (const auto& c : cases) {
        QStringList words {"left over"};
        QString fault;
        EXPECT_TRUE(SplitCommandWords(c.text, words, &fault)) << c.text;
        EXPECT_EQ(words, c.words) << c.text;
        EXPECT_EQ(fault, "") << c.text;
    }
}

TEST(CommandWords, UnclosedQuoteIsRefusedWithItsPlace)
{
    for (const char* text : {"say 'hello", "say \"hello \\\""}) {
        QStringList words;
        QString fault;
        EXPECT_FALSE(SplitCommandWords(text, words, &fault)) << text;
        EXPECT_TRUE(words.isEmpty()) << text;
        EXPECT_TRUE(fault.contains("not closed") && fault.contains("character 5")) << fault.toStdString();
    }
}

TEST(CommandWords, PlaceholdersAreFilledInsideTheirWordsOnly)
{
    const QString sender = "Anna \"B\" O'Neil {file}";
    const QStringList filled = FillPlaceholders({"notify", "--from={sender}", "{file}", "{pages}{pages}", "{other}", "{file"},
                                                "/data/my fax.tif", sender, 12);
    EXPECT_EQ(filled, (QStringList {"notify", "--from=" + sender, "/data/my fax.tif", "1212", "{other}", "{file"}));
}

} // namespace
