/*
 * Picks a centre point from the owner's frame or the screen's free area, derives the window's top
 * left corner from it, and clamps that corner to the free area before moving the window.
 */
#include "CentreOnOwner.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace velk {

void centreOnOwner(QWidget& window, const QWidget* owner)
{
    const QWidget* ownerWindow = owner ? owner->window() : nullptr;
    // An owner that is the window itself, hidden or minimised gives no useful position, so the
    // screen is used instead.
    if (ownerWindow == &window || (ownerWindow && (!ownerWindow->isVisible() || ownerWindow->isMinimized())))
        ownerWindow = nullptr;
    const QScreen* screen = ownerWindow ? ownerWindow->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !ownerWindow)
        return;
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QPoint centre = ownerWindow ? ownerWindow->frameGeometry().center() : area.center();
    // Before the first show the frame is not known yet: the window's own size stands in.
    const QSize size = window.frameGeometry().size().expandedTo(window.size());
    QPoint topLeft(centre.x() - size.width() / 2, centre.y() - size.height() / 2);
    if (!area.isEmpty()) {
        // std::clamp needs an upper bound no lower than the left edge, hence the max: on an area 0
        // to 1919, a window 400 wide may start as far as 1520, while one 2000 wide starts at 0.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    window.move(topLeft);
}

} // namespace velk
