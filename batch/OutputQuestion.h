#pragma once

#include "cipher/file/FileJob.h"
#include "platform/ui/MessageBox.h"

#include <string>

namespace velk {

/// What a command does with an output that exists already.
enum class OverwritePolicy {
    Ask,     ///< "Output file already exists: ... Overwrite?" through the message boxes
    Replace, ///< replaces it unasked
    Keep,    ///< keeps it unasked: the file fails as Declined
};

/// Decides where the output of `source` goes: `outputPath` (no name: the engine
/// then fails as NoOutputName), replacing what lies there when nothing does, a
/// folder does, or `policy` allows it; Ask asks "Output file already exists: ...
/// Overwrite?" through `messages`, no owner window, naming the file that would really be replaced
/// (a link's target). False, with the reason in `failure` and no question, when
/// the output resolves to the source (OutputIsInput) or another user's link lies
/// on its way (ForeignLink); false as Declined for a No or Keep.
bool decideDestination(const std::string& source, const std::string& outputPath, OverwritePolicy policy,
                       MessageBoxService& messages, Destination& destination, FileFailure& failure);

} // namespace velk
