#pragma once

#include <QProxyStyle>

namespace velk {

/// The desktop's style with a clear mark on the button that has the keyboard
/// focus: once the user moves with Tab, a focused push button carries a frame in
/// the highlight colour inside its edge. The style's own mark is a faint outline
/// that is lost on the large picture buttons. The row a list's focus stands on
/// carries the same frame.
class VisibleFocusStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};

/// Puts VisibleFocusStyle over the application's style, once. Only a program
/// calls it, never the loadable module: the style must live as long as the
/// application object.
void installVisibleFocusStyle();

} // namespace velk
