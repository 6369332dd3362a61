/*
 * Settles whether an output may be written, filling `destination` on the way and `failure` on a
 * refusal. Checks that no policy can override come first, then the policy, and the user is asked
 * last.
 */
#include "OutputQuestion.h"

#include "cipher/file/DestinationCheck.h"
#include "cipher/file/OutputPaths.h"

namespace velk {

bool decideDestination(const std::string& source, const std::string& outputPath, OverwritePolicy policy,
                       MessageBoxService& messages, Destination& destination, FileFailure& failure)
{
    // Reset before any return, so a replace left by an earlier call cannot carry over.
    destination = {outputPath, false, false};
    if (outputPath.empty())
        return true;
    if (outputIsInput(source, outputPath)) {
        recordFileFailure(failure, FileFailure::Reason::OutputIsInput);
        return false;
    }
    // Nobody else's link is followed, whatever the answer would be.
    const ExistingOutput existing = lookAtOutput(outputPath);
    if (existing.foreignLink) {
        recordFileFailure(failure, FileFailure::Reason::ForeignLink);
        return false;
    }
    if (!existing.exists || policy == OverwritePolicy::Replace) {
        destination.replace = true;
        return true;
    }
    const std::string text = "Output file already exists:\n" + existing.target + "\n Overwrite?";
    // With Keep the && stops before show(), so no box appears and control falls through to
    // Declined, as it does after a No.
    if (policy == OverwritePolicy::Ask &&
        messages.show(nullptr, text, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES) {
        destination.replace = true;
        return true;
    }
    recordFileFailure(failure, FileFailure::Reason::Declined);
    return false;
}

} // namespace velk
