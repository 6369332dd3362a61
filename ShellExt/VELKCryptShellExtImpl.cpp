/*
 * Fills in the entry table of VELKCryptShellExt, menu text and help text beside the function to
 * run, and instantiates the template declared extern in the header.
 */
#include "VELKCryptShellExtImpl.h"

#include "ShellCommand.h"

#include "integration/MenuTexts.h"

namespace velk::shellext {

using namespace velk::integration;

const HandlerEntries CryptHandlerClass::kEntries{{
    HandlerEntry{kEncryptText.menuText, kEncryptText.helpText, &ShellCommand::EncryptSelection},
    HandlerEntry{kWipeText.menuText, kWipeText.helpText, &ShellCommand::WipeSelection},
}};

template class ContextMenuHandler<CryptHandlerClass>;

} // namespace velk::shellext
