#pragma once

#include "FileJob.h"

#include <string>

namespace velk {

/// Whether the output may be written: true when nothing lies at the path (or at
/// the end of the user's own links there) or a folder does (creating the output
/// then fails, unasked), else as `policy` says; Ask asks "Output file already
/// exists: ... Overwrite?" naming the file that would really be replaced (a
/// link's target), no owner window. A No is recorded in `failure` as Declined;
/// another user's link at the path is refused, unasked, as ForeignLink.
bool confirmOverwrite(const std::string& outputPath, OverwritePolicy policy, FileFailure& failure);

} // namespace velk
