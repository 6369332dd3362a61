#pragma once

#include <string>

namespace velk {

/// Whether the output may be written: true when nothing lies at the path or a
/// folder does (creating the output then fails, unasked), else the answer to
/// "Output file already exists: ... Overwrite?" (no owner window). A No is
/// recorded as the call's failure.
bool confirmOverwrite(const std::string& outputPath);

} // namespace velk
