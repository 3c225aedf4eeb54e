#include "ToolIcons.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

// Glyphs that stand for the icons when the theme has none.
const QHash<QString, QString>& Glyphs()
{
    static const QHash<QString, QString> glyphs = {
        {"document-open", QString::fromUtf8("\u2397")},   {"document-save", QString::fromUtf8("\u2193")},
        {"document-save-as", QString::fromUtf8("\u21A7")}, {"document-print", QString::fromUtf8("\u2399")},
        {"go-first", QString::fromUtf8("\u23EE")},        {"go-previous", QString::fromUtf8("\u25C0")},
        {"go-next", QString::fromUtf8("\u25B6")},         {"go-last", QString::fromUtf8("\u23ED")},
        {"zoom-fit-width", QString::fromUtf8("\u2194")},  {"zoom-fit-best", QString::fromUtf8("\u2922")},
        {"zoom-original", "1:1"},                        {"zoom-in", "+"},
        {"zoom-out", QString::fromUtf8("\u2212")},        {"object-rotate-left", QString::fromUtf8("\u21BA")},
        {"object-rotate-right", QString::fromUtf8("\u21BB")},
    };
    return glyphs;
}

QPixmap DrawGlyph(const QString& glyph, const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    font.setPixelSize(glyph.size() > 1 ? size * 5 / 10 : size * 8 / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return pixmap;
}

}

QIcon ToolIcon(const QString& themeName, const QPalette& palette)
{
    if (themeName.isEmpty())
        return {};
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    const QString glyph = Glyphs().value(themeName);
    if (glyph.isEmpty())
        return {};
    QIcon icon;
    for (int size : {16, 22, 32}) {
        icon.addPixmap(DrawGlyph(glyph, palette.color(QPalette::Active, QPalette::WindowText), size), QIcon::Normal);
        icon.addPixmap(DrawGlyph(glyph, palette.color(QPalette::Disabled, QPalette::WindowText), size), QIcon::Disabled);
    }
    return icon;
}
