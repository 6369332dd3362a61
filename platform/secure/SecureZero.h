#pragma once

#include <cstddef>

namespace velk {

/// Overwrites memory with zeros in a way the compiler cannot remove.
void secureZero(void* data, std::size_t size);

/// secureZero over a whole object.
template <typename T>
void secureZeroObject(T& object)
{
    secureZero(&object, sizeof(T));
}

} // namespace velk
