#pragma once

#include <QIcon>
#include <QString>

namespace velk {

/// The picture of a main-window button: the icon theme's `themeName` where the
/// desktop has it, else a small picture of our own in `color` with `glyph` on it.
QIcon buttonPicture(const QString& themeName, const QColor& color, const QString& glyph);

} // namespace velk
