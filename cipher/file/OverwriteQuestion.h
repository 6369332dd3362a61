#pragma once

#include <string>

namespace velk {

/// Whether the output may be written: true when nothing lies at the path, else
/// the answer to "Output file already exists: ... Overwrite?" (no owner window).
bool confirmOverwrite(const std::string& outputPath);

} // namespace velk
