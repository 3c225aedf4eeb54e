#include "ProgressBar.h"

#include <QFontMetrics>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace {

// The status bar has a single pane, the message pane, which spans the whole bar.
bool PaneRect(QStatusBar* statusBar, int pane, QRect* rect)
{
    if (pane != 0)
        return false;
    *rect = statusBar->contentsRect();
    return true;
}

void SetPaneText(QStatusBar* statusBar, const QString& text)
{
    statusBar->showMessage(text);
    statusBar->repaint();
}

} // namespace

QRect ProgressBarRect(const QRect& pane, int messageWidth, int blankWidth, bool hasMessage, int sizePercent)
{
    int left = pane.left();
    int right = pane.left() + pane.width();
    int top = pane.top();
    int bottom = pane.top() + pane.height();
    if (hasMessage)
        left += messageWidth + 4 * blankWidth;
    right -= (right - left) * (100 - sizePercent) / 100;
    right = std::max(right, left);
    const int inset = (bottom - top) / 10;
    top += inset;
    bottom -= inset;
    return QRect(left, top, right - left, bottom - top);
}

CProgressBar::CProgressBar(QStatusBar* bar, const QString& message, int sizePercent, int maximum, int pane)
{
    Create(bar, message, sizePercent, maximum, pane);
}

CProgressBar::~CProgressBar()
{
    Clear();
    delete control;
}

bool CProgressBar::Create(QStatusBar* bar, const QString& newMessage, int newSizePercent, int maximum, int newPane)
{
    QRect paneRect;
    if (bar == nullptr || control != nullptr || !PaneRect(bar, newPane, &paneRect))
        return false;
    statusBar = bar;
    control = new QProgressBar(bar);
    control->setTextVisible(false);
    control->setGeometry(paneRect);
    control->show();
    control->setRange(0, maximum);
    control->setValue(0);
    message = newMessage;
    sizePercent = newSizePercent;
    pane = newPane;
    prevPaneText = statusBar->currentMessage();
    Resize();
    return true;
}

int CProgressBar::SetPos(int position)
{
    if (control == nullptr)
        return 0;
    control->show();
    const int previous = control->value();
    control->setValue(std::clamp(position, control->minimum(), control->maximum()));
    return previous;
}

int CProgressBar::OffsetPos(int increment)
{
    if (control == nullptr)
        return 0;
    const long long wanted = static_cast<long long>(control->value()) + increment;
    return SetPos(static_cast<int>(std::clamp<long long>(wanted, control->minimum(), control->maximum())));
}

void CProgressBar::Clear()
{
    if (control == nullptr)
        return;
    control->hide();
    // Pane 0 falls back to the idle text, which this program does not have.
    const QString restored = pane != 0 ? prevPaneText : QString();
    if (statusBar != nullptr)
        SetPaneText(statusBar, restored);
}

bool CProgressBar::Resize()
{
    QRect paneRect;
    if (control == nullptr || statusBar == nullptr || !PaneRect(statusBar, pane, &paneRect))
        return false;
    if (!control->isHidden())
        SetPaneText(statusBar, message);
    const QFontMetrics metrics(statusBar->font());
    const QRect rect = ProgressBarRect(paneRect, metrics.horizontalAdvance(message), metrics.horizontalAdvance(' '),
                                       !message.isEmpty(), sizePercent);
    if (rect != lastRect) {
        control->setGeometry(rect);
        lastRect = rect;
    }
    return true;
}
