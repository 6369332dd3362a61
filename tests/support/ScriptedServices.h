#pragma once

#include "platform/ui/Cursor.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/TestServices.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velk::test {

/// One message box as the user would have seen it.
struct ShownMessage {
    QWidget* owner = nullptr;
    std::string text;
    std::string caption;
    unsigned style = 0;
    unsigned icon() const { return style & 0xF0; }
    /// Whether Enter would have answered No.
    bool defaultsToNo() const { return (style & MB_DEFBUTTON2) != 0; }
};

/// Records every message and answers from a script. An empty script answers No to
/// questions and OK to the rest; `onShow` (if set) answers instead and may act on
/// the application while the box would be open.
class ScriptedMessageBox final : public MessageBoxService {
public:
    ScriptedMessageBox() { routeMessages(this); }
    ~ScriptedMessageBox() override { routeMessages(nullptr); }

    int show(QWidget* owner, const std::string& text, const std::string& caption,
             unsigned style) override;

    /// Queues the answer of the next box.
    void answerNext(int answer) { answers.push_back(answer); }

    std::vector<ShownMessage> shown;
    std::deque<int> answers;
    std::function<int(const ShownMessage&)> onShow;
};

/// File dialogs answered from queues; an empty queue cancels.
class ScriptedFileDialogs final : public FileDialogService {
public:
    ScriptedFileDialogs() { routeDialogs(this); }
    ~ScriptedFileDialogs() override { routeDialogs(nullptr); }

    std::vector<std::string> openFiles(QWidget* owner, const std::string& title,
                                       const std::string& filter) override;
    std::optional<std::string> saveFile(QWidget* owner, const std::string& title,
                                        const std::string& filter) override;

    std::deque<std::vector<std::string>> nextOpen;
    std::deque<std::optional<std::string>> nextSave;
    std::vector<std::string> filters; ///< the filter of every dialog shown, in order
    std::vector<std::string> titles;  ///< the title of every dialog shown, in order
};

/// Remembers the cursor state and every change.
class RecordingCursor final : public CursorService {
public:
    RecordingCursor() { routeCursor(this); }
    ~RecordingCursor() override { routeCursor(nullptr); }

    void setBusy() override { busy = true; log.push_back("busy"); }
    void setNormal() override { busy = false; log.push_back("normal"); }

    bool busy = false;
    std::vector<std::string> log;
};

/// The throwaway home folder every test runs in (HOME, XDG_* point below it).
std::string testHome();

/// A fresh empty folder below testHome(), with a trailing '/'.
std::string makeTempFolder(const std::string& hint = "t");

/// Writes bytes to a file, replacing it.
void writeFile(const std::string& path, const std::string& bytes);

/// Reads a whole file; empty when missing.
std::string readFile(const std::string& path);

/// Whether a file (or anything) exists at the path.
bool fileExists(const std::string& path);

} // namespace velk::test
