#pragma once

namespace velk {

/// Installs the Qt implementations of the message-box, file-dialog, cursor and
/// help-viewer services. Needs a QApplication.
void installQtServices();

} // namespace velk
