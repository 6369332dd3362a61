/*
 * Wipes memory through explicit_bzero, skipping the call for a null pointer or zero size.
 */
#include "SecureZero.h"

#include <string.h>

namespace velk {

void secureZero(void* data, std::size_t size)
{
    if (data && size)
        explicit_bzero(data, size);
}

} // namespace velk
