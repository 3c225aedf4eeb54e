#include "TextSafety.h"

QString WithoutControls(QString text)
{
    for (QChar& character : text) {
        if (character.category() == QChar::Other_Control)
            character = u'?';
    }
    return text;
}
