/*
 * Turns the paths of cancelled files into one warning; an empty list gives an empty text, which
 * report() takes as nothing to show.
 */
#include "CancelledFiles.h"

#include "platform/ui/MessageBox.h"

namespace velk {

std::string CancelledFiles::text() const
{
    if (m_paths.empty())
        return {};
    std::string text = m_paths.size() == 1
                           ? "CANCELLED: this file was not processed:"
                           : "CANCELLED: these files were not processed:";
    // The newline goes before each path, so the text ends without one.
    for (const std::string& path : m_paths)
        text += "\n" + path;
    return text;
}

void CancelledFiles::report(MessageBoxService& messages, QWidget* owner) const
{
    const std::string message = text();
    if (!message.empty())
        messages.show(owner, message, kAppTitle, MB_ICONWARNING);
}

} // namespace velk
