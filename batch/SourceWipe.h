#pragma once

#include "cipher/file/FileProcedures.h"
#include "platform/ui/MessageBox.h"

#include <cstddef>
#include <string>
#include <vector>

class QWidget;

namespace velk {

class FileBatch;

/// The question after an Encrypt or Decrypt batch: with `done` (the files that
/// succeeded) not empty, asks whether to wipe them, adding a line when the file
/// system of some of them keeps old contents out of reach of overwriting; wipes
/// them on Yes and reports each failure and the total, naming the files deleted
/// out of reach; the wipes run under the job and services of `batch` (the
/// batch that did the files), and a stop signal ends them without a report.
/// Every message is owned by `owner` (the progress window). False when a wipe
/// after Yes failed or was stopped.
bool OfferSourceWipe(QWidget* owner, const FileBatch& batch, const std::vector<std::string>& done,
                     std::size_t selected);

/// The warning before Wipe (No is the default): true when the user answered Yes.
bool ConfirmWipe(MessageBoxService& messages, QWidget* owner);

/// The report at the end of the Wipe batch `batch`: success only when every file
/// was wiped; else how many were not, naming apart the files whose wipe stopped
/// part-way and those deleted while their file system keeps the old contents.
void ReportWipeResult(QWidget* owner, const FileBatch& batch);

/// printf with one string argument, at any length.
std::string formatWithPath(const char* format, const std::string& path);

/// "ERROR: File\n%s\n not deleted! ..." for `path`, saying after it when its
/// wipe stopped part-way (`failure` OpenedMidWipe); for a file deleted while its
/// file system keeps the old contents (OldContentsRemain), a warning that says so.
std::string notDeletedText(const std::string& path, const FileFailure& failure);

} // namespace velk
