/*
 * Puts message boxes and the busy cursor around calls that only report outcomes: each function
 * runs or receives a result, turns a failure into text and shows it over the given owner.
 */
#include "StoreMessages.h"

namespace velk {

bool reportKeysFileCorruption(MessageBoxService& messages, QWidget* owner, KeysFileOutcome outcome,
                              const std::string& path)
{
    const std::string text = keysFileCorruptionText(outcome, path);
    // Outcomes such as CannotOpen and NoRecords have no corruption text, so they return false here
    // and stay for the caller to handle.
    if (text.empty())
        return false;
    messages.show(owner, text, kAppTitle, MB_ICONERROR);
    return true;
}

ConfigLoadResult LoadConfigShowingProblems(Session& session, QWidget* owner)
{
    ConfigLoadResult result = ReadConfigRecord(session);
    if (result.namesKey) {
        session.services.setBusyCursor();
        FindCurrentKey(session, result);
        // Set back before any box appears, so the hourglass covers the lookup alone.
        session.services.setNormalCursor();
    }
    if (const std::string problem = configLoadProblemText(result); !problem.empty())
        session.services.showMessage(owner, problem, kAppTitle, MB_ICONERROR);
    return result;
}

bool SaveConfigShowingError(Session& session, QWidget* owner)
{
    if (SaveConfig(session))
        return true;
    session.services.showMessage(owner, kConfigSaveErrorText, kAppTitle, MB_ICONERROR);
    return false;
}

void SaveConfigOnExitShowingError(Session& session, QWidget* owner)
{
    if (!SaveConfigOnExit(session))
        session.services.showMessage(owner, kConfigSaveErrorText, kAppTitle, MB_ICONERROR);
}

} // namespace velk
