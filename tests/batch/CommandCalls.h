#pragma once

// The engine's calls as a command makes them on one file, with a session's job,
// current key and services, for window tests that need files made or destroyed.
#include "batch/FileBatch.h"
#include "batch/SessionFileJob.h"
#include "platform/progress/ProgressTarget.h"

#include <string>

namespace velk::test {

/// Encrypts `path` beside itself, the overwrite question asked; its completion
/// stays shown as a single file's does. `services` are those of the calling
/// thread (a thread of work gets its own from BackgroundWork). Returns 0 for
/// success.
inline int encryptAsCommand(Session& session, const std::string& path, const Services& services)
{
    return FileBatch(sessionFileJob(session, *services.display), services, currentFileKey(session))
        .encrypt(path)
        .result();
}

/// The same on the window thread, with the session's own services.
inline int encryptAsCommand(Session& session, const std::string& path)
{
    return encryptAsCommand(session, path, session.services);
}

/// Encrypts `path` beside itself, replacing any earlier output, and leaves no
/// window waiting for OK. Returns 0 for success.
inline int encryptQuietly(Session& session, const std::string& path)
{
    const int result = FileBatch(sessionFileJob(session, *session.services.display), session.services,
                                 currentFileKey(session), OverwritePolicy::Replace)
                           .encrypt(path)
                           .result();
    session.services.display->hideDisplay();
    return result;
}

/// Wipes `path`. Returns 0 for success.
inline int wipeAsCommand(Session& session, const std::string& path)
{
    return FileBatch(sessionFileJob(session, *session.services.display), session.services).wipe(path).result();
}

} // namespace velk::test
