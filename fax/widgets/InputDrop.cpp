/*
 * Drops user input across the whole program while the object lives, by installing itself as an
 * event filter on the application, which sees the events of every object. The filter swallows key,
 * mouse button, wheel, touch, context-menu, shortcut and drop events unless they go to the open
 * modal window, and lets every other event through. Destruction drains the pending events while
 * the filter is still installed, then removes it.
 */
#include "InputDrop.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

// Mouse moves and hover events are not listed, so pointer tracking keeps working while input is
// dropped.
bool IsUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// True when `target` belongs to the modal window that is open now (a message box).
bool InModalWindow(QObject* target)
{
    if (auto* widget = qobject_cast<QWidget*>(target)) {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && widget->window() == modal;
    }
    // Events sent to a QWindow rather than a widget are matched against the application's modal
    // window.
    if (auto* window = qobject_cast<QWindow*>(target))
        return window == QGuiApplication::modalWindow();
    return false;
}

} // namespace

InputDrop::InputDrop()
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputDrop::~InputDrop()
{
    // Swapping these two calls would let input queued in the meantime reach the windows.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputDrop::eventFilter(QObject* watched, QEvent* event)
{
    return IsUserInput(event) && !InModalWindow(watched);
}
