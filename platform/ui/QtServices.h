#pragma once

namespace velk {

/// Installs the Qt implementations of the message-box, file-dialog and cursor
/// services. Needs a QApplication.
void installQtServices();

} // namespace velk
