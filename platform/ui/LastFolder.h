#pragma once

#include <string>

// The folder where the user last picked files in one of VELK's file dialogs, so the
// next dialog starts there. It is a value of its own under VELK's key
// (HKEY_CURRENT_USER\SOFTWARE\VELK, REG_SZ "LastFolder"), never inside the binary
// configuration record. Not in the record's own key SOFTWARE\VELK\1.0 either: that
// key without its record reads as a damaged configuration at the next start.
namespace velk {

/// Name of the registry value.
inline constexpr const char* kLastFolderValue = "LastFolder";

/// The folder a file dialog starts in: the stored folder while it is still a
/// folder, else the home folder (also when the settings database cannot be read).
std::string dialogStartFolder();

/// Stores `folder` for the next dialog. A failure to store (a busy or read-only
/// database) only costs the convenience, so it is not reported.
void rememberDialogFolder(const std::string& folder);

} // namespace velk
