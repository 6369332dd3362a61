#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace velk {

class MessageBoxService;

/// The files of one batch that the user cancelled with the progress window's
/// Cancel. The batch goes on with the next file; at its end one message names
/// them, so that a count such as (2\3) in the wipe question is explained.
class CancelledFiles {
public:
    /// The cancelled files of a batch (FileBatch::cancelled()).
    explicit CancelledFiles(std::vector<std::string> paths) : m_paths(std::move(paths)) {}

    /// The message naming the cancelled files; empty when there are none.
    std::string text() const;

    /// Shows text(), when there is one, owned by `owner`.
    void report(MessageBoxService& messages, QWidget* owner) const;

private:
    std::vector<std::string> m_paths;
};

} // namespace velk
