#include "StoreMessages.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/MessageBox.h"

namespace velk {

bool reportKeysFileCorruption(QWidget* owner, KeysFileOutcome outcome, const std::string& path)
{
    const std::string text = keysFileCorruptionText(outcome, path);
    if (text.empty())
        return false;
    showMessage(owner, text, kAppTitle, MB_ICONERROR);
    return true;
}

ConfigLoadResult LoadConfigShowingProblems(ConfigRecord& record, QWidget* owner)
{
    ConfigLoadResult result = ReadConfigRecord(record);
    if (result.namesKey) {
        setBusyCursor();
        FindCurrentKey(record.CurrentKeyId, result);
        setNormalCursor();
    }
    if (const std::string problem = configLoadProblemText(result); !problem.empty())
        showMessage(owner, problem, kAppTitle, MB_ICONERROR);
    return result;
}

bool SaveConfigShowingError(const ConfigRecord& record, QWidget* owner)
{
    if (SaveConfig(record))
        return true;
    showMessage(owner, kConfigSaveErrorText, kAppTitle, MB_ICONERROR);
    return false;
}

void SaveConfigOnExitShowingError(const ConfigRecord& record, QWidget* owner)
{
    if (!SaveConfigOnExit(record))
        showMessage(owner, kConfigSaveErrorText, kAppTitle, MB_ICONERROR);
}

} // namespace velk
