/*
 * Picks an icon for a toolbar action: the desktop theme's icon when the theme has one, else one
 * drawn here at 16, 22 and 32 pixels. The drawn icon is a text glyph looked up by icon name or,
 * for document-open and document-print, an outline shape. Each size is drawn twice, in the
 * palette's active and disabled text colours, for the icon's normal and disabled modes.
 */
#include "ToolIcons.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

namespace {

// Glyphs that stand for the icons when the theme has none (the folder of Open and the printer
// of Print are drawn as shapes instead).
const QHash<QString, QString>& Glyphs()
{
    // Keyed by freedesktop icon name; value() gives an empty string for a name missing here, which
    // ToolIcon takes as no glyph.
    static const QHash<QString, QString> glyphs = {
        {"document-save", QString::fromUtf8("\u2193")},   {"document-save-as", QString::fromUtf8("\u21A7")},
        {"go-first", QString::fromUtf8("\u21E4")},        {"go-previous", QString::fromUtf8("\u25C0")},
        {"go-next", QString::fromUtf8("\u25B6")},         {"go-last", QString::fromUtf8("\u21E5")},
        {"zoom-fit-width", QString::fromUtf8("\u2194")},  {"zoom-fit-best", QString::fromUtf8("\u2922")},
        {"zoom-original", "1:1"},                        {"zoom-in", "+"},
        {"zoom-out", QString::fromUtf8("\u2212")},        {"object-rotate-left", QString::fromUtf8("\u21BA")},
        {"object-rotate-right", QString::fromUtf8("\u21BB")},
    };
    return glyphs;
}

// A folder (open) or a printer (print), drawn in outline.
void DrawShape(QPainter& painter, const QString& name, int size)
{
    // Shapes are laid out on a 16 by 16 grid, and the painter is scaled to the pixmap: 1 at 16
    // pixels, 1.375 at 22, 2 at 32.
    const qreal unit = size / 16.0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(unit, unit);
    if (name == "document-open") {
        painter.drawPolygon(QPolygonF({{1.5, 3.5}, {6, 3.5}, {7.5, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}}));
        painter.drawLine(QPointF(1.5, 7), QPointF(14.5, 7));
    } else {
        painter.drawRect(QRectF(4.5, 1.5, 7, 4));
        painter.drawRect(QRectF(1.5, 5.5, 13, 6));
        painter.drawRect(QRectF(4.5, 9.5, 7, 5));
    }
}

QPixmap DrawGlyph(const QString& name, const QString& glyph, const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    if (glyph.isEmpty()) {
        painter.setPen(QPen(colour, 1.5));
        DrawShape(painter, name, size);
        return pixmap;
    }
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    // A glyph of more than one character ("1:1") gets a smaller font so it fits. At 22 pixels that
    // is 22 * 5 / 10 = 11 pixel text instead of 22 * 8 / 10 = 17.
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
    // A name with no theme icon, no glyph and no shape gives an empty icon, as an empty name does.
    if (glyph.isEmpty() && themeName != "document-open" && themeName != "document-print")
        return {};
    QIcon icon;
    for (int size : {16, 22, 32}) {
        // Both modes are given outright, so the disabled look is the palette's disabled text
        // colour rather than one Qt derives from the normal pixmap.
        icon.addPixmap(DrawGlyph(themeName, glyph, palette.color(QPalette::Active, QPalette::WindowText), size), QIcon::Normal);
        icon.addPixmap(DrawGlyph(themeName, glyph, palette.color(QPalette::Disabled, QPalette::WindowText), size), QIcon::Disabled);
    }
    return icon;
}
