#pragma once

#include <string>

namespace velk {

/// The entries below HKEY_CLASSES_ROOT that attach the two context-menu handlers
/// of the shell extension to every file and to the VELK file class.
namespace shellintegration {
/// Class identifier of the encrypt/wipe handler (VELKCryptShellExt).
inline constexpr const char* kCryptHandlerClsid = "{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35}";
/// Class identifier of the decrypt/view handler (VELKDecryptShellExt).
inline constexpr const char* kDecryptHandlerClsid = "{C3A95E18-47D2-4B0E-8F64-71E2D09B5A4C}";

/// Encrypt and Wipe for every file; its default value names the handler class.
inline constexpr const char* kAllFilesHandlerKey = "*\\shellex\\ContextMenuHandlers\\VELK";
/// Decrypt and View for files of class VELK; the key alone is the entry.
inline constexpr const char* kVelkFilesHandlerKey =
    "VELK\\shellex\\ContextMenuHandlers\\{C3A95E18-47D2-4B0E-8F64-71E2D09B5A4C}";
/// Opening a VELK file starts the main program with the file's path.
inline constexpr const char* kOpenCommandKey = "VELK\\shell\\open\\command";
inline constexpr const char* kOpenKey = "VELK\\shell\\open";
/// The first icon of the main program for VELK files.
inline constexpr const char* kDefaultIconKey = "VELK\\DefaultIcon";

/// What a reader offers for the all-files handler value: the 38 characters of the
/// class identifier and the terminating zero. A longer value does not count.
inline constexpr unsigned kHandlerValueBuffer = 39;
} // namespace shellintegration

/// Whether the integration is switched on: the all-files handler key exists and its
/// default value fits kHandlerValueBuffer. Its content and the other entries are
/// not looked at.
bool isShellIntegrationActive();

/// Writes the four entries; `executable` is the main program's full path, used in
/// the open command ("<path> %1") and the icon ("<path>,0"). Registering again
/// rewrites the same values. Registry failures are not reported.
void registerShellIntegration(const std::string& executable);

/// Deletes the entries (and "VELK\shell\open"), each after its sub-keys, ignoring
/// every result; the emptied parent keys of the VELK class stay behind.
void unregisterShellIntegration();

} // namespace velk
