/*
 * Shows and moves a QProgressBar on the status bar of the first main window, after a message in
 * that bar's text. Create makes the bar and saves the pane's text. The setters then change the
 * position, step, colours, message or width. Clear hides the bar and resets the pane's text. Every
 * call goes through FindStatusBar and the `control` pointer, so each one returns false, 0 or an
 * invalid colour once there is no window or no bar. Resize recomputes the bar's place from the
 * message width and caches the result in `lastRect`.
 */
#include "ProgressBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <utility>

namespace {

// The status bar has a single pane, the message pane, which spans the whole bar.
bool PaneRect(QStatusBar* statusBar, int pane, QRect* rect)
{
    // Any other pane fails here, so Create and Resize return false for it.
    if (pane != 0)
        return false;
    *rect = statusBar->contentsRect();
    return true;
}

void SetPaneText(QStatusBar* statusBar, const QString& text)
{
    statusBar->showMessage(text);
    // repaint() paints at once instead of waiting for the event loop.
    statusBar->repaint();
}

} // namespace

QStatusBar* FindStatusBar()
{
    // A console-only application has no widgets to search.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return nullptr;
    // Only the first main window found counts; if it has no direct status bar child, the result is
    // nullptr even when another window has one.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* frame = qobject_cast<QMainWindow*>(widget);
        if (frame != nullptr)
            return frame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
    }
    return nullptr;
}

// Example: pane (0,0,400,20), message 100 px, blank 5 px, 50 percent: left 120, right
// 400−280·50/100 = 260, inset 2, giving (120,2,140,16).
QRect ProgressBarRect(const QRect& pane, int messageWidth, int blankWidth, bool hasMessage, int sizePercent)
{
    int left = pane.left();
    int right = pane.left() + pane.width();
    int top = pane.top();
    int bottom = pane.top() + pane.height();
    if (hasMessage)
        left += messageWidth + 4 * blankWidth;
    right -= (right - left) * (100 - sizePercent) / 100;
    // A message wider than the pane would put right left of left; this keeps the width at zero.
    right = std::max(right, left);
    const int inset = (bottom - top) / 10;
    top += inset;
    bottom -= inset;
    return QRect(left, top, right - left, bottom - top);
}

CProgressBar::CProgressBar(const QString& message, int sizePercent, int maximum, bool smooth, int pane)
{
    Create(message, sizePercent, maximum, smooth, pane);
}

CProgressBar::~CProgressBar()
{
    Clear();
    // The QPointer is null if the status bar already deleted the bar, and deleting null does
    // nothing.
    delete control;
}

// The bar is always drawn as one smooth block on this platform, so `smooth` changes nothing.
bool CProgressBar::Create(const QString& newMessage, int newSizePercent, int maximum, bool, int newPane)
{
    QStatusBar* statusBar = FindStatusBar();
    QRect paneRect;
    // A second Create on the same object fails, so one object owns at most one bar.
    if (statusBar == nullptr || control != nullptr || !PaneRect(statusBar, newPane, &paneRect))
        return false;
    control = new QProgressBar(statusBar);
    control->setTextVisible(false);
    control->setGeometry(paneRect);
    control->show();
    SetRange(0, maximum, 1);
    SetStep(1);
    message = newMessage;
    sizePercent = newSizePercent;
    pane = newPane;
    // Saved before Resize replaces the pane's text with the message.
    prevPaneText = statusBar->currentMessage();
    // The geometry set above is only provisional; Resize moves the bar after the message.
    Resize();
    return true;
}

bool CProgressBar::SetRange(int lower, int upper, int newStep)
{
    if (control == nullptr)
        return false;
    control->setRange(lower, upper);
    // Changing the range also resets the position to its lower end.
    control->setValue(lower);
    step = newStep;
    return true;
}

bool CProgressBar::MakeVisible()
{
    if (control == nullptr)
        return false;
    control->show();
    return true;
}

int CProgressBar::SetPos(int position)
{
    if (!MakeVisible())
        return 0;
    const int previous = control->value();
    // Returns the position before the call, or 0 without a bar.
    control->setValue(std::clamp(position, control->minimum(), control->maximum()));
    return previous;
}

int CProgressBar::OffsetPos(int increment)
{
    if (control == nullptr)
        return 0;
    // Summed in 64 bits so that value plus increment cannot overflow int.
    const long long wanted = static_cast<long long>(control->value()) + increment;
    return SetPos(static_cast<int>(std::clamp<long long>(wanted, control->minimum(), control->maximum())));
}

int CProgressBar::SetStep(int newStep)
{
    if (!MakeVisible())
        return 0;
    return std::exchange(step, newStep);
}

int CProgressBar::StepIt()
{
    if (control == nullptr)
        return 0;
    return OffsetPos(step);
}

QColor CProgressBar::SetBarColor(const QColor& colour)
{
    if (control == nullptr)
        return QColor();
    QPalette palette = control->palette();
    const QColor previous = palette.color(QPalette::Highlight);
    palette.setColor(QPalette::Highlight, colour);
    control->setPalette(palette);
    return previous;
}

QColor CProgressBar::SetBkColor(const QColor& colour)
{
    if (control == nullptr)
        return QColor();
    QPalette palette = control->palette();
    const QColor previous = palette.color(QPalette::Base);
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
    return previous;
}

bool CProgressBar::SetText(const QString& newMessage)
{
    message = newMessage;
    return Resize();
}

bool CProgressBar::SetSize(int newSizePercent)
{
    sizePercent = newSizePercent;
    return Resize();
}

void CProgressBar::Clear()
{
    if (control == nullptr)
        return;
    // The bar is only hidden, not deleted; a later SetPos or SetStep shows it again.
    control->hide();
    // Pane 0 falls back to the idle text, which this program does not have.
    const QString restored = pane != 0 ? prevPaneText : QString();
    if (QStatusBar* statusBar = FindStatusBar())
        SetPaneText(statusBar, restored);
}

bool CProgressBar::Resize()
{
    QStatusBar* statusBar = FindStatusBar();
    QRect paneRect;
    if (control == nullptr || statusBar == nullptr || !PaneRect(statusBar, pane, &paneRect))
        return false;
    // After Clear this check keeps SetText and SetSize from overwriting the pane's reset text.
    if (!control->isHidden())
        SetPaneText(statusBar, message);
    const QFontMetrics metrics(statusBar->font());
    const QRect rect = ProgressBarRect(paneRect, metrics.horizontalAdvance(message), metrics.horizontalAdvance(' '),
                                       !message.isEmpty(), sizePercent);
    // setGeometry is skipped when the place has not changed.
    if (rect != lastRect) {
        control->setGeometry(rect);
        lastRect = rect;
    }
    return true;
}
