#include "ProgressBar.h"

#include <QFontMetrics>
#include <QLayout>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace {

// Between the message pane and the widgets at its right.
constexpr int kPaneGap = 3;

// The status bar has a single pane, the message pane. It spans the bar up to the first of the
// widgets that stay visible while a message shows (the status bar hides the others then), as
// the message itself does; the bars in the pane do not count.
bool PaneRect(QStatusBar* statusBar, int pane, QRect* rect)
{
    if (pane != 0)
        return false;
    if (QLayout* layout = statusBar->layout())
        layout->activate();
    *rect = statusBar->contentsRect();
    for (const QWidget* child : statusBar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<const QProgressBar*>(child) == nullptr && child->isVisible() && child->x() > rect->left())
            rect->setRight(std::min(rect->right(), child->x() - kPaneGap));
    }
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

bool CProgressBar::SetRange(int lower, int upper)
{
    if (control == nullptr)
        return false;
    control->setRange(lower, upper);
    return true;
}

bool CProgressBar::SetText(const QString& text)
{
    message = text;
    return Resize();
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
    if (control == nullptr || statusBar == nullptr)
        return false;
    if (!control->isHidden())
        SetPaneText(statusBar, message);
    // The message hides the status bar's other widgets but those kept beside it.
    QRect paneRect;
    if (!PaneRect(statusBar, pane, &paneRect))
        return false;
    const QFontMetrics metrics(statusBar->font());
    const QRect rect = ProgressBarRect(paneRect, metrics.horizontalAdvance(message), metrics.horizontalAdvance(' '),
                                       !message.isEmpty(), sizePercent);
    if (rect != lastRect) {
        control->setGeometry(rect);
        lastRect = rect;
    }
    return true;
}
