// velk-shell: stands in for Explorer's context-menu machinery, for regsvr32 and for
// the installer's per-user step.
#include "ContextMenuSession.h"
#include "EntryChooser.h"
#include "HandlerLookup.h"
#include "HostSetup.h"
#include "ModuleRegistration.h"
#include "platform/files/TemporaryJournal.h"
#include "platform/files/ViewCopyFolder.h"
#include "platform/secure/NoCoreDumps.h"

#include "integration/MenuTexts.h"
#include "integration/ShellIntegration.h"
#include "platform/ui/ApplicationIcon.h"
#include "platform/ui/DisplayPlatform.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/VisibleFocusStyle.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace velk::shellhost;

const std::string kUsage = std::string(
    "usage: velk-shell --menu FILE...\n"
    "       velk-shell --invoke TEXT FILE...\n"
    "       velk-shell --list FILE...\n"
    "       velk-shell --setup [MODULE]\n"
    "       velk-shell --register MODULE | --unregister MODULE\n"
    "\n"
    "  --menu FILE...          show the context menu of the files at the mouse pointer\n"
    "                          and run the chosen entry\n"
    "  --invoke TEXT FILE...   run the entry with this text (\"")
    + velk::integration::kEncryptText.menuText + "\") on the\n"
    "                          files, without a menu; what file-manager actions call\n"
    "  --list FILE...          print the entries offered for the files and their help texts\n"
    "  --setup [MODULE]        register VelkMenu.so (the one installed beside velk-shell\n"
    "                          unless named) and map .velf files to the class VELK\n"
    "  --register MODULE       load a module and call its DllRegisterServer\n"
    "  --unregister MODULE     load it and call its DllUnregisterServer\n"
    "  --help                  show this text\n"
    "  --version               print the version\n"
    "\n"
    "Handlers are found in the registry as Explorer finds them: those of every file\n"
    "(*\\shellex\\ContextMenuHandlers), and those of the files' class when all the files\n"
    "are of one class (.velf: VELK). Exit code 0 when the command processed every\n"
    "file, 1 when any file failed or was left undone, or on failure, 2 for bad\n"
    "arguments.\n";

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Absolute paths of the named files; false (and a message) when one is missing.
bool collectFiles(char** first, char** last, std::vector<std::string>& paths)
{
    for (char** arg = first; arg != last; ++arg) {
        struct stat info{};
        if (::lstat(*arg, &info) != 0) {
            std::fprintf(stderr, "velk-shell: no such file: %s\n", *arg);
            return false;
        }
        std::error_code ec;
        paths.push_back(std::filesystem::absolute(*arg, ec).lexically_normal().string());
    }
    return true;
}

// The first folder of the selection, or null. Nothing is offered for folders.
const std::string* findFolder(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths)
        if (isFolder(path))
            return &path;
    return nullptr;
}

// Opens the menu of `paths`, reporting on stderr what could not be used.
bool openMenu(ContextMenuSession& session, const std::vector<std::string>& paths)
{
    if (const std::string* folder = findFolder(paths)) {
        std::fprintf(stderr, "velk-shell: %s is a folder: VELK's entries are offered for files only\n",
                     folder->c_str());
        return false;
    }
    const bool any = session.open(paths);
    for (const std::string& problem : session.problems())
        std::fprintf(stderr, "velk-shell: %s\n", problem.c_str());
    if (!any)
        std::fputs("velk-shell: no context-menu entries are registered for these files "
                   "(run 'velk-shell --setup' and switch on Shell Integration in VELK's Options)\n",
                   stderr);
    return any;
}

int listEntries(const std::vector<std::string>& paths)
{
    ContextMenuSession session;
    if (!openMenu(session, paths))
        return kExitFailed;
    for (const MenuEntry& entry : session.entries())
        std::printf("%s\t%s\n", entry.text.c_str(), entry.helpText.c_str());
    return kExitOk;
}

bool haveDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    std::fputs("velk-shell: no display is available to show the command's windows\n", stderr);
    return false;
}

int reportResult(velk::com::HRESULT hr)
{
    if (hr == velk::com::S_OK)
        return kExitOk;
    // The command ran, but not every file came through (the windows said which).
    if (hr == velk::com::S_FALSE) {
        std::fputs("velk-shell: not every file was processed\n", stderr);
        return kExitFailed;
    }
    std::fprintf(stderr, "velk-shell: the command failed: 0x%08X\n", static_cast<unsigned>(hr));
    return kExitFailed;
}

// The windows of the commands are VELK's: its icon, and its desktop entry for the
// desktops that take the icon from there.
void prepareApplication()
{
    QApplication::setDesktopFileName(QStringLiteral("velk"));
    QApplication::setWindowIcon(velk::applicationIcon());
    velk::installVisibleFocusStyle();
}

// File managers show no output of their actions: say it where the user looks too,
// unless nobody can look (a display-less platform).
void warnUser(const std::string& text)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        velk::qtServices().messages.show(nullptr, text, velk::kAppTitle, velk::MB_ICONWARNING);
}

int invokeEntry(int argc, char** argv, const std::string& text,
                const std::vector<std::string>& paths)
{
    QApplication app(argc, argv);
    prepareApplication();
    if (const std::string* folder = findFolder(paths)) {
        std::fprintf(stderr, "velk-shell: %s is a folder: \"%s\" works on files only\n",
                     folder->c_str(), text.c_str());
        warnUser(*folder + "\nis a folder. \"" + text
                 + "\" works on files only: select the files themselves.");
        return kExitFailed;
    }
    ContextMenuSession session;
    openMenu(session, paths);
    const MenuEntry* entry = session.find(text);
    if (!entry) {
        std::string offered;
        for (const MenuEntry& e : session.entries())
            offered += "\n  " + e.text;
        std::fprintf(stderr, "velk-shell: \"%s\" is not offered for these files; offered:%s\n",
                     text.c_str(), offered.empty() ? " nothing" : offered.c_str());
        if (!velk::isShellIntegrationActive()) {
            // The entries an installation carries (Dolphin, Nemo) are there for every
            // user; and a file manager that read its actions before they were removed
            // still shows them until it is restarted.
            std::fputs("velk-shell: VELK's shell integration is switched off\n", stderr);
            warnUser("\"" + text + "\" is not available: VELK's shell integration is switched "
                     "off.\n\nSwitch it on in VELK's Options (Shell Integration Active). A file "
                     "manager that still shows the entry after it was switched off drops it when "
                     "restarted (Thunar: thunar -q).");
            return kExitFailed;
        }
        warnUser("\"" + text + "\" is not offered for the selected files."
                 + (offered.empty() ? std::string() : "\nThe entries offered are:" + offered)
                 + "\n\nDecrypt and View work only when every selected file is an "
                   "encrypted (.velf) file.");
        return kExitFailed;
    }
    return reportResult(session.run(*entry, nullptr));
}

// What a selection is called in the chooser's caption: the file's name, or a count.
QString selectionText(const std::vector<std::string>& paths)
{
    if (paths.size() == 1)
        return QString::fromStdString(std::filesystem::path(paths.front()).filename().string());
    return QStringLiteral("%1 files").arg(paths.size());
}

int showMenu(int argc, char** argv, const std::vector<std::string>& paths)
{
    QApplication app(argc, argv);
    prepareApplication();
    ContextMenuSession session;
    if (!openMenu(session, paths))
        return kExitFailed;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // A Wayland compositor places a popup only beside a window of ours that
        // the user has just clicked in, and closes it on a click outside only
        // then: a window of its own is placed and closed as a window is.
        std::vector<ChooserEntry> offered;
        for (const MenuEntry& entry : session.entries())
            offered.push_back({entry.text, entry.helpText});
        EntryChooser chooser(offered, selectionText(paths));
        chooser.exec();
        if (chooser.chosen() < 0)
            return kExitOk;
        return reportResult(
            session.run(session.entries()[static_cast<std::size_t>(chooser.chosen())], nullptr));
    }
    QMenu menu;
    menu.setObjectName(QStringLiteral("ContextMenu"));
    menu.setToolTipsVisible(true);
    for (const MenuEntry& entry : session.entries()) {
        QAction* action = menu.addAction(QString::fromStdString(entry.text));
        action->setStatusTip(QString::fromStdString(entry.helpText));
        action->setToolTip(QString::fromStdString(entry.helpText));
        action->setData(static_cast<qulonglong>(&entry - session.entries().data()));
    }
    QAction* chosen = menu.exec(QCursor::pos());
    if (!chosen)
        return kExitOk;
    return reportResult(session.run(session.entries()[chosen->data().toULongLong()], nullptr));
}

} // namespace

int main(int argc, char** argv)
{
    // Key material must never reach a core file, nor another process of this user.
    velk::preventCoreDumps();
    // What a killed run left under a temporary name holds plain text or keys.
    velk::wipeJournaledTemporaries();
    // A copy that outlived a crashed or killed viewing would otherwise stay in clear.
    velk::wipeStaleViewCopies();
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::fputs(kUsage.c_str(), stdout);
        return kExitOk;
    }
    if (argc == 2 && first == "--version") {
        std::puts("velk-shell " VELK_VERSION);
        return kExitOk;
    }
    if (argc == 3 && (first == "--register" || first == "--unregister"))
        return runModuleRegistration(argv[2], first == "--register");
    if (first == "--setup" && argc <= 3)
        return runSetup(argc == 3 ? std::string(argv[2]) : findInstalledModule());

    const bool invoking = first == "--invoke";
    const int filesFrom = invoking ? 3 : 2;
    if ((first == "--list" || first == "--menu" || invoking) && argc > filesFrom) {
        std::vector<std::string> paths;
        if (!collectFiles(argv + filesFrom, argv + argc, paths))
            return kExitFailed;
        if (first == "--list")
            return listEntries(paths);
        if (!haveDisplay())
            return kExitFailed;
        velk::prepareDisplayPlatform("velk-shell");
        return invoking ? invokeEntry(argc, argv, argv[2], paths) : showMenu(argc, argv, paths);
    }
    std::fputs(kUsage.c_str(), stderr);
    return kExitUsage;
}
