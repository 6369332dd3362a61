#pragma once

#include <string>

namespace velk::shellhost {

/// The regsvr32 stand-in: loads `modulePath`, calls its DllRegisterServer (or
/// DllUnregisterServer), prints the HRESULT in hexadecimal and gives the exit code:
/// 0 when the call succeeded, 1 when it failed or the module could not be used.
int runModuleRegistration(const std::string& modulePath, bool doRegister);

} // namespace velk::shellhost
