// This test program is the host of VelkMenu.so: it hands the module the services its
// tests script, so the module's messages, dialogs and viewers are scripted too.
#include "platform/launch/Launcher.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/HostServices.h"
#include "platform/ui/MessageBox.h"

extern "C" __attribute__((visibility("default"))) const velk::VelkHostServices* velk_host_services()
{
    static velk::VelkHostServices services{};
    services = {&velk::messageBoxService(), &velk::fileDialogService(), &velk::launchService()};
    return &services;
}
