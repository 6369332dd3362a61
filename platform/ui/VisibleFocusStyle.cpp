#include "VisibleFocusStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

namespace velk {

void VisibleFocusStyle::drawControl(ControlElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    const bool keyboardFocus = (option->state & State_HasFocus)
                               && (option->state & State_KeyboardFocusChange);
    if (element != CE_PushButton || !keyboardFocus)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(3, 3, -3, -3), 2, 2);
    painter->restore();
}

void installVisibleFocusStyle()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || dynamic_cast<VisibleFocusStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new VisibleFocusStyle(QApplication::style()->name()));
}

} // namespace velk
