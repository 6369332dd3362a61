#pragma once

#include "OutputQuestion.h"
#include "cipher/file/FileProcedures.h"
#include "session/Services.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace velk {

/// One command's run over its files, the loop that the main window, the
/// file-manager menu and velk-cli share: each file in turn, Cancel forgotten
/// before each, the overwrite question asked before the engine runs, the
/// outcomes counted, and the end after the file during which a stop signal (the
/// job's abort token) arrived. The reports around it stay with each caller,
/// which passes what differs.
class FileBatch {
public:
    /// Works with `key` (none for a wipe) under `job`, asking and reporting
    /// through `services` (those of the thread the batch runs on); an existing
    /// output is dealt with as `overwrite` says.
    FileBatch(const FileJob& job, const Services& services, const FileKey& key = {},
              OverwritePolicy overwrite = OverwritePolicy::Ask);

    /// What is done to one file.
    using Step = std::function<FileOutcome(const std::string& path)>;
    /// Told of each file's outcome as soon as it is known, before the stop check.
    using FileDone = std::function<void(const std::string& path, const FileOutcome& outcome)>;

    /// Runs `step` on each of `files` in order until all are done or a stop
    /// signal ends the batch.
    void run(const std::vector<std::string>& files, const Step& step, const FileDone& done = {});

    /// The engine's calls under this batch's job and key, each output beside its
    /// source once the overwrite question allows it. A completed file of a
    /// selection of several leaves the display at once; a single file's
    /// completion stays on screen until OK.
    FileOutcome encrypt(const std::string& path) const;
    FileOutcome decrypt(const std::string& path) const;
    FileOutcome wipe(const std::string& path) const;

    const FileJob& job() const { return m_job; }
    const Services& services() const { return m_services; }
    const FileKey& key() const { return m_key; }

    /// The files that succeeded, in order.
    const std::vector<std::string>& succeeded() const { return m_succeeded; }
    /// The decrypted files that carry no check value (FileOutcome::unchecked), in order.
    const std::vector<std::string>& unchecked() const { return m_unchecked; }
    /// The files that succeeded without doubt: succeeded() without unchecked(). A
    /// file whose wrong key or change cannot be told is never offered for wiping.
    std::vector<std::string> provenSucceeded() const;
    /// How many files failed.
    std::size_t failedCount() const { return m_failed; }
    /// The files the user cancelled with the progress window's Cancel (a stop
    /// signal is no Cancel).
    const std::vector<std::string>& cancelled() const { return m_cancelled; }
    /// The files whose wipe stopped part-way because another program opened them.
    const std::vector<std::string>& partlyWiped() const { return m_partlyWiped; }
    /// The files overwritten and deleted whose file system keeps their old
    /// contents where overwriting cannot reach them; they count as failed.
    const std::vector<std::string>& oldContentsRemain() const { return m_oldContentsRemain; }
    /// A stop signal ended the batch.
    bool stopped() const { return m_stopped; }
    /// The batch was stopped before every file was finished: files were left, or
    /// the last one was cut short. A signal during the last file's final flush
    /// comes after its work was done and leaves nothing unfinished.
    bool unfinished() const { return m_unfinished; }

private:
    using CipherCall = FileOutcome (*)(const std::string&, const Destination&, const FileKey&, const FileJob&);
    // The overwrite question, then `call` into the destination it allows.
    FileOutcome cipher(const std::string& path, const std::string& outputPath, CipherCall call) const;

    FileJob m_job;
    Services m_services;
    FileKey m_key;
    OverwritePolicy m_overwrite;
    std::size_t m_selectionCount = 1;
    std::vector<std::string> m_succeeded;
    std::vector<std::string> m_unchecked;
    std::vector<std::string> m_cancelled;
    std::vector<std::string> m_partlyWiped;
    std::vector<std::string> m_oldContentsRemain;
    std::size_t m_failed = 0;
    bool m_stopped = false;
    bool m_unfinished = false;
};

} // namespace velk
