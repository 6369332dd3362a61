#pragma once

#include "FileJob.h"

#include <string>

namespace velk {

/// What lies at an output name, seen the same way by the question asked before
/// an encryption or decryption and by the engine itself.
struct ExistingOutput {
    /// The file a write at the name would replace: the name itself, or the end
    /// of the user's own links there.
    std::string target;
    /// Another user's link is on the way: it is never followed.
    bool foreignLink = false;
    /// A file lies at `target` that the write would replace (a folder is none:
    /// creating the output there fails on its own).
    bool exists = false;
};

/// Looks at `outputPath` without changing anything.
ExistingOutput lookAtOutput(const std::string& outputPath);

/// Whether `source` may be written to `destination`: false, with the reason in
/// `failure`, when there is no destination name (NoOutputName), it resolves to the source itself
/// (OutputIsInput), another user's link lies on its way (ForeignLink) or a file
/// lies there that is not to be replaced (Declined). A view copy is only held
/// to the first two.
bool admitDestination(const std::string& source, const Destination& destination, FileFailure& failure);

} // namespace velk
