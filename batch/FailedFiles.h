#pragma once

#include "cipher/file/FileFailure.h"

#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace velk {

class MessageBoxService;

/// "key 0x05 (comment) of the current keys file opens it" for the key of the keys
/// file `keysPath` whose key-check value `path` carries; empty when none does, the
/// file has none, or the keys file cannot be read.
std::string openingKeyText(const std::string& path, const std::string& keysPath);

/// The files of one Encrypt, Decrypt or View batch that failed, and why, so that
/// the batch ends with one message about them all rather than a box per file.
class FailedFiles {
public:
    /// `done` says what did not happen to the files: "encrypted", "decrypted";
    /// `keysPath` is the current keys file, searched for the key of a file
    /// refused for a wrong key ("" for none).
    FailedFiles(std::string done, std::string keysPath)
        : m_done(std::move(done)), m_keysPath(std::move(keysPath))
    {
    }

    /// After the work on `path` failed with `failure`: notes it with its
    /// reason, unless the user chose that outcome (kept an existing output or
    /// cancelled). For a wrong key it names the key of the current keys file
    /// that opens the file, when the file's key-check value names one.
    void note(const std::string& path, const FileFailure& failure);
    /// The files noted so far.
    const std::vector<std::pair<std::string, std::string>>& files() const { return m_files; }
    /// Shows one error message naming every noted file with its reason; nothing
    /// when none was noted.
    void report(MessageBoxService& messages, QWidget* owner) const;

private:
    std::string m_done;
    std::string m_keysPath;
    std::vector<std::pair<std::string, std::string>> m_files;
};

} // namespace velk
