#pragma once

// A program that loads VelkMenu.so may hand the module its own message-box, dialog
// and launch services, so that one set of services serves the host and the module's
// windows (tests use it to script both). The host exports a C function of this name
// from its executable (-Wl,--export-dynamic-symbol=velk_host_services); the module
// looks it up at each command. Without it the module uses its own Qt services.
// The module's only dynamic symbols stay its four exports: it looks the host up,
// never the other way round.
namespace velk {

class MessageBoxService;
class FileDialogService;
class LaunchService;

extern "C" {
/// The services the host offers; a null member leaves the module's own.
struct VelkHostServices {
    MessageBoxService* messages;
    FileDialogService* dialogs;
    LaunchService* launcher;
};
}

/// The exported function: `const VelkHostServices* velk_host_services()`.
using HostServicesHook = const VelkHostServices* (*)();
inline constexpr const char* kHostServicesSymbol = "velk_host_services";

} // namespace velk
