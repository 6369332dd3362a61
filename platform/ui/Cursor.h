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

/// A cursor that never changes, for programs without windows.
CursorService& unchangingCursor();

} // namespace velk
