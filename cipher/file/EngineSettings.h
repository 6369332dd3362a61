#pragma once

#include <cstddef>

class QWidget;

namespace velk {

/// What the front end tells the per-file procedures about the command running.

/// Number of files of the current command's selection. After a completed
/// encryption or decryption the progress display is hidden when this is above 1,
/// so that a single file's completion stays on screen until OK. Set it before the
/// first file of every command (main window: its file dialog selection; shell
/// extension: the selected items; command line: the files named).
void setSelectionCount(std::size_t count);
std::size_t selectionCount();

/// Owner of the wipe's only message (the 4 GB refusal): the main window in the
/// main program, none (null, the default) in the shell extension. Only passed on
/// to the message-box service; the engine never touches it.
void setWipeMessageOwner(QWidget* owner);
QWidget* wipeMessageOwner();

} // namespace velk
