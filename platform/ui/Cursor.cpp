#include "Cursor.h"

namespace velk {
namespace {

class NoCursor final : public CursorService {
public:
    void setBusy() override {}
    void setNormal() override {}
};

NoCursor g_none;
CursorService* g_cursor = &g_none;

} // namespace

void setCursorService(CursorService* service) { g_cursor = service ? service : &g_none; }
CursorService& cursorService() { return *g_cursor; }
void setBusyCursor() { g_cursor->setBusy(); }
void setNormalCursor() { g_cursor->setNormal(); }

} // namespace velk
