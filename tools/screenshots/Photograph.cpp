/*
 * Shows, raises and activates the window, then waits until it is exposed and 300 ms more. It then
 * grabs the screen area of its frame geometry, decorations included, saves it and prints the
 * outcome.
 */
#include "Photograph.h"

#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>

bool Photograph(QWidget& window, const QString& path)
{
    window.show();
    window.raise();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(300);
    const QRect frame = window.frameGeometry();
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    const bool saved = shot.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}
