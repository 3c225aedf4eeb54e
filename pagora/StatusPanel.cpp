/*
 * Shows a line of text through a window drawn by the library. The widget keeps the text and
 * mirrors it into a library window made at the widget's size. Each resize destroys and remakes
 * that window, and each paint has the library draw it into a 32-bit image that is then drawn on
 * the widget. The text is read back from the library window when one exists, otherwise from the
 * stored string.
 */
#include "StatusPanel.h"

#include <QImage>
#include <QPainter>

#include "lumetra.h"

namespace {

// Text reads at most 255 characters, plus the terminator the zeroed buffer supplies.
constexpr int32_t GREATEST_TEXT = 255;
constexpr int PADDING = 12;

}

StatusPanel::StatusPanel(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

StatusPanel::~StatusPanel()
{
    if (panel)
        LIBDestroyWindow(panel);
}

void StatusPanel::SetText(const QString& newText)
{
    text = newText;
    if (panel) {
        // Characters outside Latin-1 do not survive toLatin1.
        const QByteArray bytes = text.toLatin1();
        LIBSendMessage(panel, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(bytes.constData()));
        LIBInvalidateWindow(panel, 1);
    }
    updateGeometry();
    update();
}

QString StatusPanel::Text() const
{
    if (!panel)
        return text;
    char buffer[GREATEST_TEXT + 1] = {};
    LIBSendMessage(panel, WM_GETTEXT, GREATEST_TEXT, reinterpret_cast<intptr_t>(buffer));
    return QString::fromLatin1(buffer);
}

QSize StatusPanel::sizeHint() const
{
    // Measured from the stored text: 12 pixels each side and 6 above the font's height;
    // updateGeometry in SetText makes layouts ask again.
    return {fontMetrics().horizontalAdvance(text) + 2 * PADDING, fontMetrics().height() + 6};
}

// The library's windows have a fixed size: a new size makes a new window with the same text.
void StatusPanel::CreatePanelWindow()
{
    if (panel)
        LIBDestroyWindow(panel);
    panel = 0;
    // An empty widget gets no window, and paintEvent tries again.
    if (width() < 1 || height() < 1)
        return;
    const QByteArray bytes = text.toLatin1();
    panel = LIBCreateWindow("zelstat32", bytes.constData(), ZS_CENTER, width(), height());
}

void StatusPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    CreatePanelWindow();
}

void StatusPanel::paintEvent(QPaintEvent*)
{
    if (!panel)
        CreatePanelWindow();
    if (!panel)
        return;
    QImage pixels(size(), QImage::Format_RGB32);
    // Invalidated so the library redraws the whole window into the buffer; if painting fails,
    // nothing is drawn this time.
    LIBInvalidateWindow(panel, 1);
    if (LIBPaintWindow(panel, reinterpret_cast<uint32_t*>(pixels.bits()), pixels.width(), pixels.height(),
                       int32_t(pixels.bytesPerLine())) < 0)
        return;
    QPainter(this).drawImage(0, 0, pixels);
}
