#pragma once

namespace velk {

class CursorService;
class FileDialogService;
class HelpViewer;
class MessageBoxService;

/// The Qt implementations of the window services, one each for the process.
/// Needs a QApplication before the first use.
struct QtServiceSet {
    MessageBoxService& messages;
    FileDialogService& dialogs;
    CursorService& cursor;
    HelpViewer& help;
};

/// The Qt services, made on the first call.
QtServiceSet qtServices();

} // namespace velk
