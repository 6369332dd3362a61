/*
 * Hands out the pointer position through a replaceable source, which is the real screen cursor
 * until another one is set.
 */
#include "CursorPositionSource.h"

#include "PointerReach.h"

#include <QCursor>

namespace velk {
namespace {

class ScreenCursor final : public CursorPositionSource {
public:
    QPoint position() override { return QCursor::pos(); }
    bool followsWholeScreen() override { return pointerFollowedAcrossScreen(); }
};

ScreenCursor g_screenCursor;
CursorPositionSource* g_source = &g_screenCursor;

} // namespace

void setCursorPositionSource(CursorPositionSource* source)
{
    // Null brings back the screen cursor. The source is not owned and must outlive its use here.
    g_source = source ? source : &g_screenCursor;
}

CursorPositionSource& cursorPositionSource() { return *g_source; }

} // namespace velk
