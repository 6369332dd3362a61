#pragma once

#include "VELK_CMenu.h"

namespace velk::shellext {

/// Registers a handler class under HKEY_CLASSES_ROOT (CLSID\{clsid} with its
/// InprocServer32, ProgID, Version and Typelib keys, and the ProgID with its CLSID),
/// then registers the type library for the module path; or, unregistering, deletes
/// the CLSID and ProgID trees. The description and version come from the module's
/// type library; a library that cannot be loaded, or that lacks the class, ends the
/// call with its error and writes nothing.
HRESULT updateClassRegistry(const CLSID& clsid, const char* progId, bool doRegister);

/// Registers the type library for the module as a whole (its .tlb beside it when the
/// module itself carries none), with the module's folder as help directory.
HRESULT registerModuleTypeLib();

} // namespace velk::shellext
