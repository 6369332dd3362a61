#include "OverwriteQuestion.h"

#include "FileLayer.h"
#include "platform/ui/MessageBox.h"

#include <sys/stat.h>

namespace velk {

bool confirmOverwrite(const std::string& outputPath)
{
    struct stat st {};
    if (fileLayer().lstat(outputPath, &st) != 0)
        return true;
    const std::string text = "Output file already exists:\n" + outputPath + "\n Overwrite?";
    return showMessage(nullptr, text, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
           == IDYES;
}

} // namespace velk
