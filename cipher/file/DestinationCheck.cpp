#include "DestinationCheck.h"

#include "OutputPaths.h"
#include "platform/files/FileLayer.h"
#include "platform/files/LinkChain.h"

#include <sys/stat.h>

namespace velk {

ExistingOutput lookAtOutput(const std::string& outputPath)
{
    // A link sends the output onto its target: that file is the one replaced.
    const LinkChainEnd end = followOwnLinks(outputPath);
    ExistingOutput found{end.path, end.foreignLink, false};
    struct stat st {};
    found.exists = end.resolved() && fileLayer().lstat(end.path, &st) == 0 && !S_ISDIR(st.st_mode);
    return found;
}

bool admitDestination(const std::string& source, const Destination& destination, FileFailure& failure)
{
    if (destination.path.empty()) {
        recordFileFailure(failure, FileFailure::Reason::NoOutputName);
        return false;
    }
    if (outputIsInput(source, destination.path)) {
        recordFileFailure(failure, FileFailure::Reason::OutputIsInput);
        return false;
    }
    // A view copy goes into a folder of its own and never through a link.
    if (destination.privateCopy)
        return true;
    const ExistingOutput existing = lookAtOutput(destination.path);
    if (existing.foreignLink) {
        recordFileFailure(failure, FileFailure::Reason::ForeignLink);
        return false;
    }
    if (existing.exists && !destination.replace) {
        recordFileFailure(failure, FileFailure::Reason::Declined);
        return false;
    }
    return true;
}

} // namespace velk
