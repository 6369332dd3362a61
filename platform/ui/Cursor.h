#pragma once

namespace velk {

/// The screen cursor as the engine and stores see it: the hourglass while a long
/// step runs, the normal arrow otherwise. Setting is idempotent, not stacked.
class CursorService {
public:
    virtual ~CursorService() = default;
    virtual void setBusy() = 0;
    virtual void setNormal() = 0;
};

/// Installs the service used from now on; null restores the no-op default.
void setCursorService(CursorService* service);
CursorService& cursorService();

/// Shows the hourglass cursor.
void setBusyCursor();
/// Shows the normal arrow again.
void setNormalCursor();

} // namespace velk
