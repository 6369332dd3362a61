#pragma once

#include "FileJob.h"

#include <string>

namespace velk {

/// Whether the output may be written: true when nothing lies at the path or a
/// folder does (creating the output then fails, unasked), else as `policy` says;
/// Ask asks "Output file already exists: ... Overwrite?" (no owner window). A No
/// is recorded in `failure` as Declined.
bool confirmOverwrite(const std::string& outputPath, OverwritePolicy policy, FileFailure& failure);

} // namespace velk
