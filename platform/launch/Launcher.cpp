/*
 * Hands out the service that was set, or the GIO one while none is.
 */
#include "Launcher.h"

namespace velk {
namespace {

LaunchService* g_service = nullptr;

} // namespace

void setLaunchService(LaunchService* service) { g_service = service; }

LaunchService& launchService() { return g_service ? *g_service : gioLaunchService(); }

} // namespace velk
