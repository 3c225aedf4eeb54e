/*
 * Turns a command line into words much as a shell splits it, with only blanks, quotes and
 * backslashes special, then fills the fax's values into those words. Splitting happens before
 * filling, so a value holding blanks or quotes stays inside the word that held its placeholder.
 */
#include "CommandWords.h"

bool SplitCommandWords(const QString& text, QStringList& words, QString* fault)
{
    words.clear();
    QString word;
    // inWord is set by any non-blank character, quotes included, so "" on its own still yields an
    // empty word.
    bool inWord = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        // A backslash as the last character has nothing to take, so it falls through and is kept
        // as itself.
        if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else if (c == '\'' || c == '"') {
            const qsizetype start = i;
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (c == '"' && text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\'))
                    ++i;
                word += text[i];
            }
            if (i >= text.size()) {
                // start + 1 counts from 1: in say 'hello the quote is character 5.
                if (fault != nullptr)
                    *fault = QString("the quote %1 at character %2 is not closed").arg(c).arg(start + 1);
                words.clear();
                return false;
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return true;
}

QStringList FillPlaceholders(const QStringList& words, const QString& file, const QString& sender, int pages)
{
    QStringList filled;
    for (const QString& word : words) {
        QString result;
        for (qsizetype i = 0; i < word.size();) {
            const auto replace = [&](const char* placeholder, const QString& value) {
                const QLatin1String name(placeholder);
                // Each value is appended and never rescanned, so {pages}{pages} with 12 pages
                // gives 1212, and a sender holding {file} stays as written.
                if (!QStringView(word).sliced(i).startsWith(name))
                    return false;
                result += value;
                i += name.size();
                return true;
            };
            if (!replace(kFilePlaceholder, file) && !replace(kSenderPlaceholder, sender)
                && !replace(kPagesPlaceholder, QString::number(pages)))
                result += word[i++];
        }
        filled << result;
    }
    return filled;
}
