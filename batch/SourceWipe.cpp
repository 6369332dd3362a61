/*
 * Asks about, runs and reports file wipes, and builds the texts for them. OfferSourceWipe takes
 * the files a finished batch succeeded on, asks once, and wipes them in a second FileBatch made
 * from the first one's job and services. ReportWipeResult reads the tallies of a batch, so that
 * batch must have run before. Both use the same text helpers, which tell a file that was partly
 * overwritten from one deleted while its old contents stay on the disk.
 */
#include "SourceWipe.h"

#include "FileBatch.h"

#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace velk {
namespace {

// Both numbers are always passed; a format with a single %d ignores the second, which is why
// callers give 0 there. The casts match %d, and the result is cut at 255 characters.
std::string counts(const char* format, std::size_t a, std::size_t b)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, static_cast<int>(a), static_cast<int>(b));
    return buffer;
}

// The windows' wipe messages predate wipes that stop part-way: what a user must
// know then is that the file is no longer intact.
std::string partlyWipedText(const std::vector<std::string>& paths)
{
    // An empty list gives an empty text, so the caller can append it without a test.
    if (paths.empty())
        return {};
    std::string text = "\n\nAnother program opened these files during the wipe, which then stopped; "
                       "part of their contents is already overwritten:";
    for (const std::string& path : paths)
        text += "\n" + path;
    return text;
}

// The windows' texts predate file systems that keep old contents out of reach
// of overwriting: a user who relies on a wipe must know which files it did not
// destroy.
std::string oldContentsRemainText(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return {};
    std::string text = "\n\nThese files are overwritten and deleted, but their file system keeps "
                       "the old contents where overwriting cannot reach them (copy-on-write, a "
                       "shared copy or a journal): they stay on the disk until the file system "
                       "reuses those blocks:";
    for (const std::string& path : paths)
        text += "\n" + path;
    return text;
}

} // namespace

std::string formatWithPath(const char* format, const std::string& path)
{
    // The first pass writes nothing and returns the length without the terminator: "File %s!" with
    // "/a" gives 8. The second pass is told 9, so the last character is not cut off and the
    // terminator lands just past the string's contents.
    const int n = std::snprintf(nullptr, 0, format, path.c_str());
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, path.c_str());
    return out;
}

std::string notDeletedText(const std::string& path, const FileFailure& failure)
{
    // Tested first because this file is gone, and the error text below would call it not deleted.
    if (failure.reason == FileFailure::Reason::OldContentsRemain)
        return formatWithPath("WARNING: File\n%s\n overwritten and deleted, but its file system "
                              "keeps the old contents where overwriting cannot reach them: they "
                              "stay on the disk until the file system reuses those blocks.",
                              path);
    std::string text = formatWithPath(
        "ERROR: File\n%s\n not deleted! Maybe file used by another application.", path);
    if (failure.reason == FileFailure::Reason::OpenedMidWipe)
        text += "\nAnother program opened it during the wipe, which then stopped: part of its "
                "contents is already overwritten.";
    return text;
}

bool ConfirmWipe(MessageBoxService& messages, QWidget* owner)
{
    return messages.show(owner,
                       "WARNING: This operation is NOT reversible and it will destroy ALL data in "
                       "selected files. Continue?",
                       kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
           == IDYES;
}

void ReportWipeResult(QWidget* owner, const FileBatch& batch)
{
    const Services& services = batch.services();
    const std::vector<std::string>& remain = batch.oldContentsRemain();
    // Files in `remain` count as failed too, so they are taken out here. With 5 failures, 2 of
    // them in `remain`, the headline says 3 not wiped and the 2 are listed below it; with 2
    // failures, both in `remain`, it says 2 deleted but not wiped.
    const std::size_t notWiped = batch.failedCount() - remain.size();
    if (notWiped == 0 && remain.empty()) {
        services.showMessage(owner, "SUCCESS. All files wiped.", kAppTitle, MB_ICONINFORMATION);
        return;
    }
    const std::string head =
        notWiped > 0
            ? counts("WARNING: %d files not wiped. Maybe they are currently used by another application.",
                     notWiped, 0)
            : counts("WARNING: %d files deleted but not wiped.", remain.size(), 0);
    services.showMessage(owner, head + partlyWipedText(batch.partlyWiped()) + oldContentsRemainText(remain),
                kAppTitle, MB_ICONWARNING);
}

bool OfferSourceWipe(QWidget* owner, const FileBatch& batch, const std::vector<std::string>& done,
                     std::size_t selected)
{
    const Services& services = batch.services();
    // Nothing to wipe returns true, as a No does below; false is kept for wipes that failed or
    // were stopped.
    if (done.empty())
        return true;
    std::string question = counts(
        "Operation completed: WIPE (DELETE) original of successfully (%d\\%d) encrypted files?\n",
        done.size(), selected);
    // Counted before the question, so the user knows what a wipe cannot reach while No is still
    // possible.
    const auto outOfReach = static_cast<std::size_t>(
        std::count_if(done.begin(), done.end(),
                      [](const std::string& path) { return !wipeWillReachOldContents(path); }));
    if (outOfReach > 0)
        question += counts("For %d of them the file system keeps old contents where overwriting "
                           "cannot reach them: those stay on the disk until it reuses their blocks.\n",
                           outOfReach, 0);
    // A key press meant for the finished operation must not destroy the originals.
    if (services.showMessage(owner, question, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return true;
    // A batch of its own keeps its own tallies, so the counts below cover the wipes and not the
    // operation before them.
    FileBatch wipes(batch.job(), services);
    // A stop signal ends the batch as Cancel would: no further file, no report.
    // Files deleted out of reach of the passes are named in the report instead.
    wipes.run(done, [&wipes](const std::string& path) { return wipes.wipe(path); },
              [&](const std::string& path, const FileOutcome& outcome) {
                  // Each box names one file and its reason; the closing message gives only totals
                  // for these failures.
                  if (!outcome.succeeded() && !wipes.job().abort.stopped() &&
                      outcome.failure.reason != FileFailure::Reason::OldContentsRemain)
                      services.showMessage(owner, notDeletedText(path, outcome.failure), kAppTitle, MB_ICONERROR);
              });
    if (wipes.stopped())
        return false;
    const std::vector<std::string>& remain = wipes.oldContentsRemain();
    // If 1 of 4 files is in `remain`, this reads "3\4 files wiped." with the warning icon and
    // names that file. Other failures leave the information icon, having had their own error box.
    services.showMessage(owner,
                counts("Operation completed: %d\\%d files wiped.", wipes.succeeded().size(), done.size())
                    + oldContentsRemainText(remain),
                kAppTitle, remain.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
    // A file deleted with its old contents left behind counts as failed, so it makes this false
    // too.
    return wipes.failedCount() == 0;
}

} // namespace velk
