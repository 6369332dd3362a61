#include "VisibleFocusStyle.h"

#include <QAbstractItemView>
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

void VisibleFocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const
{
    // Item views draw their current row's focus rectangle with or without
    // themselves as the widget; a button's comes with the button.
    const bool inItemView = !widget || qobject_cast<const QAbstractItemView*>(widget)
                            || qobject_cast<const QAbstractItemView*>(widget->parentWidget());
    if (element != PE_FrameFocusRect || !inItemView) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // On a selected row the highlight is the background: the frame takes the
    // colour of the row's text there.
    const QPalette::ColorRole role =
        (option->state & State_Selected) ? QPalette::HighlightedText : QPalette::Highlight;
    painter->save();
    painter->setPen(QPen(option->palette.color(QPalette::Active, role), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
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
