#pragma once

#include "platform/com/HResult.h"

#include <new>

// Nothing may cross the module's boundary but an HRESULT: an exception that reached
// the host (a file manager, velk-shell) would unwind through code that knows nothing
// of it and end the host. Every export and every interface method runs its body
// through guardBoundary.
namespace velk::shellext {

/// Runs `body` and returns its HRESULT; a std::bad_alloc gives E_OUTOFMEMORY,
/// anything else thrown E_UNEXPECTED.
template <typename Body>
com::HRESULT guardBoundary(Body&& body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return com::E_OUTOFMEMORY;
    } catch (...) {
        return com::E_UNEXPECTED;
    }
}

/// Whether a reference that came across the boundary is bound to nothing: called as
/// isNullReference(&iid). A C host passes REFCLSID and REFIID as pointers and may pass
/// null. Only the address is handed on (binding it to another reference would already
/// be the fault), through an empty asm statement, so that the compiler cannot assume it
/// non-null and drop the test.
inline bool isNullReference(const void* address) noexcept
{
    asm("" : "+r"(address));
    return address == nullptr;
}

} // namespace velk::shellext
