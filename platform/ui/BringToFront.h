#pragma once

class QWidget;

namespace velk {

/// Shows `window` restored if it was minimised, on top of the others and with the
/// focus. show() and raise() alone leave a minimised window minimised, so a
/// command that only brings a window forward would seem to do nothing.
void bringToFront(QWidget* window);

} // namespace velk
