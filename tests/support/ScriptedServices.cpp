/*
 * Test doubles that record each message box or file dialog and answer it from a queue, plus the
 * file helpers tests use in their home folder. A test fills the queues beforehand; each call logs
 * its arguments first, then takes the front answer, so the logs also hold the calls that found no
 * answer.
 */
#include "ScriptedServices.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace velk::test {

int ScriptedMessageBox::show(QWidget* owner, const std::string& text,
                             const std::string& caption, unsigned style)
{
    shown.push_back({owner, text, caption, style});
    // The handler takes precedence and leaves the queued answers untouched; the box it is given is
    // already in shown.
    if (onShow)
        return onShow(shown.back());
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return (style & MB_YESNO) ? IDNO : IDOK;
}

std::vector<std::string> ScriptedFileDialogs::openFiles(QWidget*, const std::string& title,
                                                        const std::string& filter)
{
    titles.push_back(title);
    filters.push_back(filter);
    if (nextOpen.empty())
        return {};
    auto files = nextOpen.front();
    nextOpen.pop_front();
    return files;
}

std::optional<std::string> ScriptedFileDialogs::saveFile(QWidget*, const std::string& title,
                                                         const std::string& filter)
{
    titles.push_back(title);
    filters.push_back(filter);
    // A queued nullopt also cancels, but uses up its turn: nullopt followed by "a" cancels the
    // first dialog and answers "a" to the second.
    if (nextSave.empty())
        return std::nullopt;
    auto file = nextSave.front();
    nextSave.pop_front();
    return file;
}

std::string testHome()
{
    const char* home = std::getenv("HOME");
    return home ? home : "/tmp";
}

std::string makeTempFolder(const std::string& hint)
{
    static std::atomic<int> counter{0};
    // The counter is shared by all hints and threads, so names differ within a process: "t" then
    // "x" give t-1/ and x-2/. The removal below clears what an earlier process with the same HOME
    // left under that name.
    const std::string folder = testHome() + "/" + hint + "-" + std::to_string(++counter) + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool fileExists(const std::string& path)
{
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

} // namespace velk::test
