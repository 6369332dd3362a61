/*
 * Holds a single HelpViewer pointer, null until set and never deleted here.
 */
#include "HelpViewer.h"

namespace velk {
namespace {

HelpViewer* g_viewer = nullptr;

} // namespace

void setHelpViewer(HelpViewer* viewer) { g_viewer = viewer; }
HelpViewer* helpViewer() { return g_viewer; }

} // namespace velk
