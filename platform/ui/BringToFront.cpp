/*
 * Clears only the minimised state, so a maximised window stays maximised, then shows, raises and
 * activates it; null is ignored.
 */
#include "BringToFront.h"

#include <QWidget>

namespace velk {

void bringToFront(QWidget* window)
{
    if (!window)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace velk
