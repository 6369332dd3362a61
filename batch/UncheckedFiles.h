#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace velk {

class MessageBoxService;

/// The decrypted files of one batch that carry no check value (written by
/// another program or an older VELK): VELK cannot tell whether the key was the
/// right one or whether the file was changed, so it says so, and never offers
/// them for wiping.
class UncheckedFiles {
public:
    /// The unchecked files of a batch (FileBatch::unchecked()).
    explicit UncheckedFiles(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

    /// The warning after Decrypt naming the files; empty when there are none.
    std::string text() const;
    /// Shows text(), when there is one, owned by `owner`.
    void report(MessageBoxService& messages, QWidget* owner) const;

    /// The warning before the viewer shows the copy of `path`.
    static std::string viewText(const std::string& path);

private:
    std::vector<std::string> m_paths;
};

} // namespace velk
