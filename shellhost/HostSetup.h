#pragma once

#include <string>

namespace velk::shellhost {

/// The class of encrypted files, which HKEY_CLASSES_ROOT\.velf names.
inline constexpr const char* kEncryptedExtensionKey = ".velf";
inline constexpr const char* kEncryptedFileClass = "VELK";

/// VelkMenu.so of this installation: lib/<architecture>/velk/ beside bin/ once installed,
/// ShellExt/ in the build tree. Empty when neither exists.
std::string findInstalledModule();

/// The installer's per-user step: registers `modulePath` (its DllRegisterServer) and
/// maps .velf to the class VELK. Prints what it did; the exit code (0 on success).
int runSetup(const std::string& modulePath);

} // namespace velk::shellhost
