/*
 * Collects failed files with their reasons and shows them in one error message. For a wrong key,
 * note() also asks openingKeyText() whether a key of the current keys file fits, which loads that
 * file anew for each such failure.
 */
#include "FailedFiles.h"

#include "cipher/file/VerifyOneFile.h"
#include "keystore/KeysFile.h"
#include "platform/ui/MessageBox.h"

namespace velk {

std::string openingKeyText(const std::string& path, const std::string& keysPath)
{
    if (keysPath.empty())
        return {};
    KeyStore store;
    std::uint32_t counter = 0;
    if (LoadKeysFile(keysPath, store, counter) != KeysFileOutcome::Loaded)
        return {};
    // Filled in the store's order, so that an index found in `keys` picks the matching record too.
    std::vector<FileKey> keys;
    for (const KeyRecord& record : store)
        keys.push_back({record.Algorithm, record.KeyBytes});
    std::string text;
    if (const auto index = keyCheckMatch(path, keys)) {
        const KeyRecord& record = store[*index];
        // Id 5 with the comment office gives "key 0x05 (office) of the current keys file opens
        // it"; without a comment the brackets are dropped.
        text = "key " + formatKeyId(record.KeyId);
        const std::string comment = fieldText(record.Comment, sizeof record.Comment);
        if (!comment.empty())
            text += " (" + comment + ")";
        text += " of the current keys file opens it";
    }
    // Comes after the text is built, since `record` refers into the store.
    FreeKeyStore(store);
    return text;
}

void FailedFiles::note(const std::string& path, const FileFailure& failure)
{
    if (failure.reason == FileFailure::Reason::Declined || failure.reason == FileFailure::Reason::Cancelled)
        return;
    std::string reason = describeFileFailure(failure);
    if (failure.reason == FileFailure::Reason::WrongKey) {
        if (const std::string opening = openingKeyText(path, m_keysPath); !opening.empty())
            reason += "; " + opening;
    }
    m_files.emplace_back(path, reason);
}

void FailedFiles::report(MessageBoxService& messages, QWidget* owner) const
{
    if (m_files.empty())
        return;
    std::string text = (m_files.size() == 1 ? "This file was not " : "These files were not ") + m_done + ":\n";
    for (const auto& [path, reason] : m_files)
        text += "\n" + path + ": " + reason;
    messages.show(owner, text, kAppTitle, MB_ICONERROR);
}

} // namespace velk
