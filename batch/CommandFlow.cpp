/*
 * Runs the four commands on a selection: encrypt, decrypt, wipe and view. Each builds a FileBatch,
 * gives it a step for one file and turns its counts into a CommandResult. The reports come after
 * the loop, and a stopped batch returns before them. Encrypt, decrypt and view collect failures
 * through a callback during the run and report them ahead of the cancelled files; encrypt and
 * decrypt end with the wipe offer.
 */
#include "CommandFlow.h"

#include "CancelledFiles.h"
#include "FailedFiles.h"
#include "FileBatch.h"
#include "SessionFileJob.h"
#include "SourceWipe.h"
#include "UncheckedFiles.h"
#include "ViewCopy.h"

namespace velk {
namespace {

CommandResult resultOf(const FileBatch& batch)
{
    // Cancelled files count as failed: of three files with one cancelled, succeeded is 2, failed
    // is 1 and complete() is false.
    CommandResult result;
    result.stopped = batch.stopped();
    result.succeeded = batch.succeeded().size();
    result.failed = batch.failedCount();
    return result;
}

// Notes each failed file for the batch's one message about them all.
FileBatch::FileDone noteFailures(FailedFiles& failures)
{
    // The callback keeps a reference, so `failures` must live until the run is over.
    return [&failures](const std::string& path, const FileOutcome& outcome) {
        if (!outcome.succeeded())
            failures.note(path, outcome.failure);
    };
}

std::string currentKeysPath(const SettingsState& state)
{
    return fieldText(state.Config.CurrentKeysPath, sizeof state.Config.CurrentKeysPath);
}

} // namespace

CommandResult encryptSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                               Session& session, const Services& services)
{
    FileBatch batch(sessionFileJob(session, *services.display), services, currentFileKey(session));
    FailedFiles failures("encrypted", currentKeysPath(session));
    batch.run(files, [&batch](const std::string& path) { return batch.encrypt(path); }, noteFailures(failures));
    CommandResult result = resultOf(batch);
    if (result.stopped)
        return result;
    failures.report(*services.messages, owners.window);
    CancelledFiles(batch.cancelled()).report(*services.messages, owners.progress);
    // The size is that of the whole selection while the list holds just the successes, for
    // instance two paths and a size of 3 after one failure.
    result.originalsWipeFailed = !OfferSourceWipe(owners.progress, batch, batch.succeeded(), files.size());
    return result;
}

CommandResult decryptSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                               Session& session, const Services& services)
{
    FileBatch batch(sessionFileJob(session, *services.display), services, currentFileKey(session));
    FailedFiles failures("decrypted", currentKeysPath(session));
    batch.run(files, [&batch](const std::string& path) { return batch.decrypt(path); }, noteFailures(failures));
    CommandResult result = resultOf(batch);
    if (result.stopped)
        return result;
    failures.report(*services.messages, owners.window);
    UncheckedFiles(batch.unchecked()).report(*services.messages, owners.window);
    CancelledFiles(batch.cancelled()).report(*services.messages, owners.progress);
    // Files without check value are left out here: a wrong key could not have been noticed, so the
    // original may be the one good copy.
    result.originalsWipeFailed =
        !OfferSourceWipe(owners.progress, batch, batch.provenSucceeded(), files.size());
    return result;
}

CommandResult wipeSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                            Session& session, const Services& services)
{
    FileBatch batch(sessionFileJob(session, *services.display), services);
    // No callback is passed, as ReportWipeResult() gets the batch with its own lists.
    batch.run(files, [&batch](const std::string& path) { return batch.wipe(path); });
    CommandResult result = resultOf(batch);
    if (!result.stopped)
        ReportWipeResult(owners.window, batch);
    return result;
}

CommandResult viewSelection(const std::vector<std::string>& files, const CommandOwners& owners,
                            Session& session, const Services& services)
{
    FileBatch batch(sessionFileJob(session, *services.display), services, currentFileKey(session));
    FailedFiles failures("decrypted", currentKeysPath(session));
    bool copyLeft = false;
    batch.run(
        files,
        [&](const std::string& path) {
            return ViewEncryptedFile({owners.window, owners.progress}, batch, path, &copyLeft);
        },
        noteFailures(failures));
    CommandResult result = resultOf(batch);
    // Set ahead of the stop check, so that a stopped command still tells of a copy left behind.
    result.copyLeft = copyLeft;
    if (result.stopped)
        return result;
    failures.report(*services.messages, owners.window);
    CancelledFiles(batch.cancelled()).report(*services.messages, owners.progress);
    return result;
}

} // namespace velk
