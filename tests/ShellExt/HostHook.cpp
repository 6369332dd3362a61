// This test program is the host of VelkMenu.so: it hands the module the services its
// tests script, so the module's messages, dialogs and viewers are scripted too.
#include "platform/ui/HostServices.h"
#include "tests/support/TestServices.h"

extern "C" __attribute__((visibility("default"))) const velk::VelkHostServices* velk_host_services()
{
    static velk::VelkHostServices services{};
    const velk::Services scripted = velk::test::testServices();
    services = {scripted.messages, scripted.dialogs, scripted.launcher};
    return &services;
}
