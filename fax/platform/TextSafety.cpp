/*
 * Walks the text once, copying each code point unchanged or replacing a control or format one with
 * '?'.
 */
#include "TextSafety.h"

#include <QStringView>

QString WithoutControls(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        qsizetype length = 1;
        // A surrogate pair is judged as one code point and replaced by a single '?', so U+E0001
        // becomes one '?', not two.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            safe += u'?';
        else
            safe += QStringView(text).mid(i, length);
        i += length - 1;
    }
    return safe;
}
