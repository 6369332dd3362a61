#pragma once

#include "KeyRecord.h"
#include "platform/secure/ZeroingAllocator.h"

#include <vector>

namespace velk {

/// The keys of one keys file in file order. Its memory is wiped before release,
/// also when the vector grows; call FreeKeyStore to empty it.
using KeyStore = std::vector<KeyRecord, ZeroingAllocator<KeyRecord>>;

} // namespace velk
