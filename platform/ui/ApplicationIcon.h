#pragma once

#include <QIcon>

namespace velk {

/// VELK's padlock, drawn from the packaged SVG at every usual size (16 to 256
/// pixels, 80 for the about box) so that no size is a blurred scaling of another.
/// Null when the picture cannot be read.
QIcon applicationIcon();

} // namespace velk
