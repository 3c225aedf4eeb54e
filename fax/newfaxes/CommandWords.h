// A command of the user's as written in the "New Faxes" dialog: a program and its arguments,
// split into words once and started without a shell, with placeholders for the fax.
#pragma once

#include <QString>
#include <QStringList>

// The words of `text`: separated by blanks; within a word '...' takes everything up to the next
// ' as it stands, "..." does the same with \" and \\ standing for " and \, and a backslash
// elsewhere takes the next character as it stands. Nothing else is special: no variables, no
// wildcards, no redirections. Returns false (with why in `fault`) when a quote is not closed.
bool SplitCommandWords(const QString& text, QStringList& words, QString* fault = nullptr);

// The placeholders a command's words may hold.
inline constexpr char kFilePlaceholder[] = "{file}";     // the fax file's path
inline constexpr char kSenderPlaceholder[] = "{sender}"; // the sending station's identification
inline constexpr char kPagesPlaceholder[] = "{pages}";   // the number of pages

// `words` with the placeholders replaced inside each word; a value never splits or joins words,
// whatever blanks or quotes it holds.
QStringList FillPlaceholders(const QStringList& words, const QString& file, const QString& sender, int pages);
