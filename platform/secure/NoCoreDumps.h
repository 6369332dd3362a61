#pragma once

namespace velk {

/// Makes this process non-dumpable (PR_SET_DUMPABLE 0), as password managers do: no
/// core file is written when it crashes, and other processes of the same user can no
/// longer attach to it or read its memory through /proc. Called first thing in main.
/// Returns whether the system agreed.
bool preventCoreDumps() noexcept;

} // namespace velk
