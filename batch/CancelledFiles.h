#pragma once

#include <string>
#include <vector>

class QWidget;

namespace velk {

/// The files of one batch that the user cancelled with the progress window's
/// Cancel. The batch goes on with the next file; at its end one message names
/// them, so that a count such as (2\3) in the wipe question is explained.
class CancelledFiles {
public:
    /// Before each file: a Cancel answered for an earlier file is forgotten, so a
    /// file that fails before its work starts is not taken for a cancelled one.
    void startFile();

    /// After a file's procedure returned `result`: remembers `path` when it was
    /// cancelled. A stop signal is no Cancel (the batch ends without a word).
    void noteResult(const std::string& path, int result);

    /// The message naming the cancelled files; empty when there are none.
    std::string text() const;

    /// Shows text(), when there is one, owned by `owner`.
    void report(QWidget* owner) const;

private:
    std::vector<std::string> m_paths;
};

} // namespace velk
