/*
 * Supplies one shared cursor whose setters do nothing, so callers can use it without special
 * cases.
 */
#include "Cursor.h"

namespace velk {
namespace {

class UnchangingCursor final : public CursorService {
public:
    void setBusy() override {}
    void setNormal() override {}
};

} // namespace

CursorService& unchangingCursor()
{
    static UnchangingCursor cursor;
    return cursor;
}

} // namespace velk
