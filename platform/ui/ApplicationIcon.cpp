/*
 * Renders one SVG resource onto a transparent pixmap for each listed size and gathers the pixmaps
 * in a single icon.
 */
#include "ApplicationIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace velk {

QIcon applicationIcon()
{
    QSvgRenderer picture(QStringLiteral(":/velk/velk.svg"));
    if (!picture.isValid())
        return QIcon();
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 80, 96, 128, 160, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        picture.render(&painter);
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace velk
