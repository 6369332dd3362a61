/*
 * Keeps two process-wide values in plain globals without locking, so a setter must not run while
 * another thread reads.
 */
#include "EngineSettings.h"

namespace velk {
namespace {

std::size_t g_selectionCount = 1;
QWidget* g_wipeOwner = nullptr;

} // namespace

void setSelectionCount(std::size_t count) { g_selectionCount = count; }
std::size_t selectionCount() { return g_selectionCount; }
void setWipeMessageOwner(QWidget* owner) { g_wipeOwner = owner; }
QWidget* wipeMessageOwner() { return g_wipeOwner; }

} // namespace velk
