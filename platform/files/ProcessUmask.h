#pragma once

#include <sys/types.h>

namespace velk {

/// The process's file mode creation mask, read without changing it (another
/// thread may be creating files meanwhile). Files made through ReplacingFile take
/// their final bits with fchmod, which the mask does not reach: a caller that
/// wants the mask honoured applies this itself.
mode_t processUmask();

} // namespace velk
