/*
 * Counts initialisations per thread, and surplus CoUninitialize calls leave the count at zero.
 */
#include "Unknown.h"

namespace velk::com {

namespace {
thread_local int t_initCount = 0;
} // namespace

HRESULT CoInitialize(void*)
{
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (t_initCount > 0)
        --t_initCount;
}

} // namespace velk::com
