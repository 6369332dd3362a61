/*
 * Pairs the Decrypt and View menu texts with their ShellCommand functions, and provides the single
 * instantiation that the header's extern template relies on.
 */
#include "VELKDecryptShellExtImpl.h"

#include "ShellCommand.h"

#include "integration/MenuTexts.h"

namespace velk::shellext {

using namespace velk::integration;

const HandlerEntries DecryptHandlerClass::kEntries{{
    HandlerEntry{kDecryptText.menuText, kDecryptText.helpText, &ShellCommand::DecryptSelection},
    HandlerEntry{kViewText.menuText, kViewText.helpText, &ShellCommand::ViewSelection},
}};

template class ContextMenuHandler<DecryptHandlerClass>;

} // namespace velk::shellext
