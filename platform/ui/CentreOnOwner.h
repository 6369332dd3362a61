#pragma once

class QWidget;

namespace velk {

/// Moves `window` so that it opens centred on `owner`'s window when that is on
/// screen, else on the middle of the screen it goes to; either way it is kept
/// inside that screen's free area. Called just before the window shows.
void centreOnOwner(QWidget& window, const QWidget* owner);

} // namespace velk
