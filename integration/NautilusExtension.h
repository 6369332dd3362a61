#pragma once

#include <string>

// Nautilus's Python extension (python3-nautilus), which puts the entries at the top
// level of its menu; the user's copy lies below
// $XDG_DATA_HOME/nautilus-python/extensions/.
namespace velk::integration {

/// How Nautilus gets the entries: at the top level of its menu through its Python
/// extension interface (python3-nautilus), or, where that is missing, as scripts in
/// its Scripts submenu.
enum class NautilusActions { Extension, Scripts };

/// Extension when Nautilus's Python extension interface is installed, else Scripts.
NautilusActions detectNautilusActions();

/// File name of the Nautilus extension as the integration writes it for the user;
/// a system-wide install names its copy velk_menu.py, which then steps aside.
inline constexpr const char* kNautilusUserExtension = "velk_menu_user.py";

/// Full path of the user's copy.
std::string nautilusExtensionPath();

/// Full path of the user's copy for Caja (MATE), which loads the same extension
/// through python3-caja from its own folder.
std::string cajaExtensionPath();

/// The user's copy: the extension's source naming `shellHost`.
std::string nautilusExtension(const std::string& shellHost);

} // namespace velk::integration
