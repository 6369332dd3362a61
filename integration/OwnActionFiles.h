#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Writing and removing the action files that the shell integration owns.
namespace velk::integration {

/// Writes `bytes` to `path` through ReplacingFile (the old file stays as it was until
/// the new one is complete) with exactly the mode `mode`, creating missing folders.
/// A symbolic link at `path` is replaced, not written through. False with `error`
/// set to "cannot write PATH: REASON" on failure.
bool replaceFile(const std::string& path, const std::string& bytes, mode_t mode,
                 std::string& error);

/// Whether one of the first three lines of the file at `path` carries kMarker.
bool carriesMarker(const std::string& path);

/// Removes the regular file at `path` when it carries kMarker; anything else there
/// is not ours and stays. A removal that fails adds a line to `errors`.
void removeOurFile(const std::string& path, std::vector<std::string>& errors);

} // namespace velk::integration
