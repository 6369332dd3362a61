#pragma once

/// Everything a front end needs from the per-file engine: each call takes its
/// files (a decided destination for an output), the key (a wipe needs none) and
/// a FileJob (progress observer, progress variables, abort token) and returns a
/// FileOutcome with the failure's reason. The programs reach it through batch/
/// (FileBatch.h), which asks the questions and decides the destinations.
#include "DestinationCheck.h"
#include "FileCipher.h"
#include "FileFailure.h"
#include "FileJob.h"
#include "OutputPaths.h"
#include "VerifyOneFile.h"
#include "WipeOneFile.h"
