#pragma once

#include "ContextMenuHandler.h"
#include "VELK_CMenu.h"

namespace velk::shellext {

/// What sets the handler class VELKCryptShellExt apart: its identifiers and its
/// entries Encrypt and Wipe.
struct CryptHandlerClass {
    using OwnInterface = IVELKCryptShellExt;
    static constexpr const IID& kOwnIid = IID_IVELKCryptShellExt;
    static constexpr const CLSID& kClassId = CLSID_VELKCryptShellExt;
    static constexpr const char* kProgId = kCryptProgId;
    static const HandlerEntries kEntries;
};

/// The handler class VELKCryptShellExt.
using TVELKCryptShellExtImpl = ContextMenuHandler<CryptHandlerClass>;
extern template class ContextMenuHandler<CryptHandlerClass>;

} // namespace velk::shellext
