#include "SourceWipe.h"

#include "FileBatch.h"

#include "platform/ui/MessageBox.h"

#include <cstdio>

namespace velk {
namespace {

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
    if (paths.empty())
        return {};
    std::string text = "\n\nAnother program opened these files during the wipe, which then stopped; "
                       "part of their contents is already overwritten:";
    for (const std::string& path : paths)
        text += "\n" + path;
    return text;
}

} // namespace

std::string formatWithPath(const char* format, const std::string& path)
{
    const int n = std::snprintf(nullptr, 0, format, path.c_str());
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, path.c_str());
    return out;
}

std::string notDeletedText(const std::string& path, const FileFailure& failure)
{
    std::string text = formatWithPath(
        "ERROR: File\n%s\n not deleted! Maybe file used by another application.", path);
    if (failure.reason == FileFailure::Reason::OpenedMidWipe)
        text += "\nAnother program opened it during the wipe, which then stopped: part of its "
                "contents is already overwritten.";
    return text;
}

bool ConfirmWipe(QWidget* owner)
{
    return showMessage(owner,
                       "WARNING: This operation is NOT reversible and it will destroy ALL data in "
                       "selected files. Continue?",
                       kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
           == IDYES;
}

void ReportWipeResult(QWidget* owner, std::size_t failed, const std::vector<std::string>& partlyWiped)
{
    if (failed == 0) {
        showMessage(owner, "SUCCESS. All files wiped.", kAppTitle, MB_ICONINFORMATION);
        return;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "WARNING: %d files not wiped. Maybe they are currently used by another application.",
                  static_cast<int>(failed));
    showMessage(owner, text + partlyWipedText(partlyWiped), kAppTitle, MB_ICONWARNING);
}

bool OfferSourceWipe(QWidget* owner, const FileJob& job, const std::vector<std::string>& done,
                     std::size_t selected)
{
    if (done.empty())
        return true;
    const std::string question = counts(
        "Operation completed: WIPE (DELETE) original of successfully (%d\\%d) encrypted files?\n",
        done.size(), selected);
    // A key press meant for the finished operation must not destroy the originals.
    if (showMessage(owner, question, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return true;
    FileBatch wipes(job);
    // A stop signal ends the batch as Cancel would: no further file, no report.
    wipes.run(done, [&wipes](const std::string& path) { return wipes.wipe(path); },
              [&](const std::string& path, const FileOutcome& outcome) {
                  if (!outcome.succeeded() && !wipes.job().abort.stopped())
                      showMessage(owner, notDeletedText(path, outcome.failure), kAppTitle, MB_ICONERROR);
              });
    if (wipes.stopped())
        return false;
    showMessage(owner,
                counts("Operation completed: %d\\%d files wiped.", wipes.succeeded().size(), done.size()),
                kAppTitle, MB_ICONINFORMATION);
    return wipes.failedCount() == 0;
}

} // namespace velk
