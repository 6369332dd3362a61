#pragma once

#include <QPoint>

namespace velk {

/// Where the mouse cursor stands on the screen, as the new-key sampler reads it.
/// Tests install a scripted source to drive the sampler with known positions.
class CursorPositionSource {
public:
    virtual ~CursorPositionSource() = default;
    virtual QPoint position() = 0;
    /// Whether position() follows the pointer across the whole screen, or only
    /// over VELK's own windows (Wayland, XWayland).
    virtual bool followsWholeScreen() { return true; }
};

/// Installs the source used from now on; null restores the real cursor
/// (QCursor::pos(); under Wayland only positions over our own windows are known).
void setCursorPositionSource(CursorPositionSource* source);

/// The source in use.
CursorPositionSource& cursorPositionSource();

} // namespace velk
