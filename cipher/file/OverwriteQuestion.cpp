#include "OverwriteQuestion.h"

#include "FileFailure.h"
#include "platform/files/FileLayer.h"
#include "platform/files/LinkChain.h"
#include "platform/ui/MessageBox.h"

#include <sys/stat.h>

namespace velk {

bool confirmOverwrite(const std::string& outputPath, OverwritePolicy policy, FileFailure& failure)
{
    // A link sends the output onto its target: that file is the one replaced,
    // and the one the question names. Nobody else's link is followed, whatever
    // the answer would be.
    const LinkChainEnd target = followOwnLinks(outputPath);
    if (target.foreignLink) {
        recordFileFailure(failure, FileFailure::Reason::ForeignLink);
        return false;
    }
    struct stat st {};
    if (!target.resolved() || fileLayer().lstat(target.path, &st) != 0)
        return true; // nothing to replace, or creating the output fails and says why
    // A folder cannot be replaced: no question, the output then fails at once.
    if (S_ISDIR(st.st_mode))
        return true;
    if (policy == OverwritePolicy::Replace)
        return true;
    const std::string text = "Output file already exists:\n" + target.path + "\n Overwrite?";
    if (policy == OverwritePolicy::Ask &&
        showMessage(nullptr, text, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES)
        return true;
    recordFileFailure(failure, FileFailure::Reason::Declined);
    return false;
}

} // namespace velk
