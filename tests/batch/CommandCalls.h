#pragma once

// The engine's calls as a command makes them on one file, with the shared job
// and the current key, for window tests that need files made or destroyed.
#include "batch/FileBatch.h"
#include "batch/SharedFileJob.h"
#include "platform/progress/ProgressTarget.h"

#include <string>

namespace velk::test {

/// Encrypts `path` beside itself, the overwrite question asked; its completion
/// stays shown as a single file's does. Returns 0 for success.
inline int encryptAsCommand(const std::string& path)
{
    return FileBatch(sharedFileJob(), currentFileKey()).encrypt(path).result();
}

/// Encrypts `path` beside itself, replacing any earlier output, and leaves no
/// window waiting for OK. Returns 0 for success.
inline int encryptQuietly(const std::string& path)
{
    const int result = FileBatch(sharedFileJob(), currentFileKey(), OverwritePolicy::Replace).encrypt(path).result();
    progressTarget().hideDisplay();
    return result;
}

/// Wipes `path`. Returns 0 for success.
inline int wipeAsCommand(const std::string& path)
{
    return FileBatch(sharedFileJob()).wipe(path).result();
}

} // namespace velk::test
