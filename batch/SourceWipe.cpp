#include "SourceWipe.h"

#include "cipher/file/FileProcedures.h"
#include "platform/signals/StopSignals.h"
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

std::string notDeletedText(const std::string& path)
{
    std::string text = formatWithPath(
        "ERROR: File\n%s\n not deleted! Maybe file used by another application.", path);
    if (lastFileFailure().reason == FileFailure::Reason::OpenedMidWipe)
        text += "\nAnother program opened it during the wipe, which then stopped: part of its "
                "contents is already overwritten.";
    return text;
}

bool ConfirmWipe(QWidget* owner)
{
    takePartlyWipedFiles(); // a new batch, reported on its own
    return showMessage(owner,
                       "WARNING: This operation is NOT reversible and it will destroy ALL data in "
                       "selected files. Continue?",
                       kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
           == IDYES;
}

void ReportWipeResult(QWidget* owner, std::size_t failed)
{
    if (failed == 0) {
        showMessage(owner, "SUCCESS. All files wiped.", kAppTitle, MB_ICONINFORMATION);
        return;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "WARNING: %d files not wiped. Maybe they are currently used by another application.",
                  static_cast<int>(failed));
    showMessage(owner, text + partlyWipedText(takePartlyWipedFiles()), kAppTitle, MB_ICONWARNING);
}

void OfferSourceWipe(QWidget* owner, const std::vector<std::string>& done, std::size_t selected)
{
    if (done.empty())
        return;
    const std::string question = counts(
        "Operation completed: WIPE (DELETE) original of successfully (%d\\%d) encrypted files?\n",
        done.size(), selected);
    // A key press meant for the finished operation must not destroy the originals.
    if (showMessage(owner, question, kAppTitle, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2)
        != IDYES)
        return;
    std::size_t wiped = 0;
    for (const std::string& path : done) {
        const int result = WipeOneFile(path);
        // A stop signal ends the batch as Cancel would: no further file, no report.
        if (stopRequested())
            return;
        if (result == 0) {
            ++wiped;
            continue;
        }
        showMessage(owner, notDeletedText(path), kAppTitle, MB_ICONERROR);
    }
    showMessage(owner, counts("Operation completed: %d\\%d files wiped.", wiped, done.size()),
                kAppTitle, MB_ICONINFORMATION);
}

} // namespace velk
