#include "OverwriteQuestion.h"

#include "FileFailure.h"
#include "platform/files/FileLayer.h"
#include "platform/ui/MessageBox.h"

#include <sys/stat.h>

namespace velk {

bool confirmOverwrite(const std::string& outputPath, OverwritePolicy policy, FileFailure& failure)
{
    struct stat st {};
    if (fileLayer().lstat(outputPath, &st) != 0)
        return true;
    // A folder cannot be replaced: no question, the output then fails at once.
    if (::stat(outputPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    if (policy == OverwritePolicy::Replace)
        return true;
    const std::string text = "Output file already exists:\n" + outputPath + "\n Overwrite?";
    if (policy == OverwritePolicy::Ask &&
        showMessage(nullptr, text, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES)
        return true;
    recordFileFailure(failure, FileFailure::Reason::Declined);
    return false;
}

} // namespace velk
