#pragma once

/// Everything a front end needs from the per-file engine: each call takes the key
/// (a wipe needs none) and a FileJob (progress display, progress variables, abort
/// token, overwrite policy, decrypt mode, selection size, message owner) and
/// returns a FileOutcome with the failure's reason. The windows reach it through
/// batch/ (OneFileProcedures.h, FileBatch.h), which builds the job from their
/// shared state.
#include "FileCipher.h"
#include "FileFailure.h"
#include "FileJob.h"
#include "OutputPaths.h"
#include "VerifyOneFile.h"
#include "WipeOneFile.h"
