/*
 * Gathers the failures of a decryption and shows them in one error box, or none when nothing was
 * noted.
 */
#include "DecryptFailures.h"

#include "platform/ui/MessageBox.h"

namespace velk {

void DecryptFailures::note(const std::string& path, const FileFailure& failure)
{
    // Declining and cancelling were the user's own choice, so they are not listed as errors.
    if (failure.reason == FileFailure::Reason::Declined || failure.reason == FileFailure::Reason::Cancelled)
        return;
    m_files.emplace_back(path, describeFileFailure(failure));
}

void DecryptFailures::report(QWidget* owner) const
{
    if (m_files.empty())
        return;
    std::string text = m_files.size() == 1 ? "This file was not decrypted:\n" : "These files were not decrypted:\n";
    for (const auto& [path, reason] : m_files)
        text += "\n" + path + ": " + reason;
    showMessage(owner, text, kAppTitle, MB_ICONERROR);
}

} // namespace velk
