#pragma once

#include "ContextMenuHandler.h"
#include "VELK_CMenu.h"

namespace velk::shellext {

/// What sets the handler class VELKDecryptShellExt apart: its identifiers and its
/// entries Decrypt and View.
struct DecryptHandlerClass {
    using OwnInterface = IVELKDecryptShellExt;
    static constexpr const IID& kOwnIid = IID_IVELKDecryptShellExt;
    static constexpr const CLSID& kClassId = CLSID_VELKDecryptShellExt;
    static constexpr const char* kProgId = kDecryptProgId;
    static const HandlerEntries kEntries;
};

/// The handler class VELKDecryptShellExt.
using TVELKDecryptShellExtImpl = ContextMenuHandler<DecryptHandlerClass>;
extern template class ContextMenuHandler<DecryptHandlerClass>;

} // namespace velk::shellext
