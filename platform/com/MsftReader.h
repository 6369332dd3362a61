#pragma once

#include "TypeLibData.h"

#include <cstddef>

namespace velk::com {

/// Reads an MSFT type library from `size` bytes. Every offset is checked against the
/// bytes at hand: a truncated or damaged library gives TYPE_E_INVDATAREAD (or
/// TYPE_E_UNSUPFORMAT for another format), never a read outside them.
HRESULT readMsftTypeLib(const unsigned char* bytes, std::size_t size, TypeLibData* library);

} // namespace velk::com
