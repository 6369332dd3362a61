#pragma once

#include "cipher/file/FileProcedures.h"

#include <cstddef>
#include <string>
#include <vector>

class QWidget;

namespace velk {

/// The question after an Encrypt or Decrypt batch: with `done` (the files that
/// succeeded) not empty, asks whether to wipe them, wipes them on Yes and reports
/// each failure and the total; the wipes run under `job`, and a stop signal ends
/// them without a report. Every message is owned by `owner` (the progress window).
/// False when a wipe after Yes failed or was stopped.
bool OfferSourceWipe(QWidget* owner, const FileJob& job, const std::vector<std::string>& done,
                     std::size_t selected);

/// The warning before Wipe (No is the default): true when the user answered Yes.
bool ConfirmWipe(QWidget* owner);

/// The report at the end of a Wipe batch in which `failed` files were not wiped;
/// it names the files whose wipe stopped part-way (`partlyWiped`).
void ReportWipeResult(QWidget* owner, std::size_t failed, const std::vector<std::string>& partlyWiped);

/// printf with one string argument, at any length.
std::string formatWithPath(const char* format, const std::string& path);

/// "ERROR: File\n%s\n not deleted! ..." for `path`, saying after it when its
/// wipe stopped part-way (`failure` OpenedMidWipe).
std::string notDeletedText(const std::string& path, const FileFailure& failure);

} // namespace velk
