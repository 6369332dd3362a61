#pragma once

#include "ShellExtModule.h"

namespace velk::shellext {

/// One lock on the module (ModuleLockCount) for as long as the guard lives, given
/// back however its scope ends, so that a throw cannot leave DllCanUnloadNow
/// answering S_FALSE for ever.
class ModuleLock {
public:
    ModuleLock() noexcept { lockModule(); }
    ~ModuleLock() { unlockModule(); }
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;
};

} // namespace velk::shellext
