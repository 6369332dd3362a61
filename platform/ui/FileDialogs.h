#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace velk {

/// File-open and file-save dialogs. The title names the command the dialog serves
/// ("Encrypt files"). Filters use the "Description|pattern" form, e.g.
/// "All files (*.*)|*.*"; an empty filter shows every file.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    /// Multi-select open dialog over existing files; empty when cancelled.
    virtual std::vector<std::string> openFiles(QWidget* owner, const std::string& title,
                                               const std::string& filter) = 0;
    /// Save dialog that asks before creating a file; nothing when cancelled.
    virtual std::optional<std::string> saveFile(QWidget* owner, const std::string& title,
                                                const std::string& filter) = 0;
};

/// Dialogs that are cancelled at once, for programs without a display.
FileDialogService& cancellingFileDialogs();

} // namespace velk
