/*
 * Gives buttons their icons: the desktop theme's where it has one, else a white glyph on a
 * coloured rounded square, painted at four sizes so that Qt has to scale less.
 */
#include "ButtonPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace velk {
namespace {

QPixmap drawPicture(int size, const QColor& color, const QString& glyph)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(color.darker(140));
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 6.0, size / 6.0);
    QFont font;
    font.setBold(true);
    // Multiplying first matters, since 11 / 20 alone is 0 in integers; size 32 gives 17.
    font.setPixelSize(size * 11 / 20);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return pixmap;
}

} // namespace

QIcon buttonPicture(const QString& themeName, const QColor& color, const QString& glyph)
{
    if (QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(drawPicture(size, color, glyph));
    return icon;
}

} // namespace velk
