#pragma once

/// Everything a front end (main window, shell extension, command line) needs from
/// the per-file procedures. Wiring, once per program:
///   - install a ProgressTarget (platform/progress/ProgressTarget.h), normally the
///     progress window; without one the procedures run silently;
///   - in the main program, setWipeMessageOwner(main window);
/// and before the first file of every command, setSelectionCount(files).
#include "EngineSettings.h"
#include "FileFailure.h"
#include "FileCipher.h"
#include "OutputPaths.h"
#include "VerifyOneFile.h"
#include "WipeOneFile.h"
