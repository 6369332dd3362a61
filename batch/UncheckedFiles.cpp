/*
 * Builds and shows the warnings for decrypted files that carry no check value. text() puts the
 * batch's paths one to a line, and report() shows that text; viewText() is static because it
 * concerns a single file about to be viewed, not a batch.
 */
#include "UncheckedFiles.h"

#include "platform/ui/MessageBox.h"

namespace velk {

std::string UncheckedFiles::text() const
{
    if (m_paths.empty())
        return {};
    // Singular and plural are whole texts because several words change between them; both end in a
    // colon, since the paths follow.
    std::string text = m_paths.size() == 1
                           ? "WARNING: VELK cannot tell a wrong key or a change of this file: it carries no "
                             "check value (written by another program or an older VELK). Check the "
                             "decrypted contents before you rely on them; the encrypted file is not offered "
                             "for wiping:"
                           : "WARNING: VELK cannot tell a wrong key or a change of these files: they carry no "
                             "check value (written by another program or an older VELK). Check the "
                             "decrypted contents before you rely on them; the encrypted files are not offered "
                             "for wiping:";
    for (const std::string& path : m_paths)
        text += "\n" + path;
    return text;
}

void UncheckedFiles::report(MessageBoxService& messages, QWidget* owner) const
{
    // The emptiness of the text decides whether a box appears, so a batch without such files stays
    // silent.
    const std::string message = text();
    if (!message.empty())
        messages.show(owner, message, kAppTitle, MB_ICONWARNING);
}

std::string UncheckedFiles::viewText(const std::string& path)
{
    return "WARNING: VELK cannot tell a wrong key or a change of this file: it carries no check value "
           "(written by another program or an older VELK). The viewer shows whatever the key makes of "
           "it:\n" +
           path;
}

} // namespace velk
