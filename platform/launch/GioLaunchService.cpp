// Stand-in for ShellExecuteExA with SEE_MASK_NOCLOSEPROCESS and WaitForSingleObject:
// GIO finds the default application for a document's content type and starts it as
// our child, so that its pid can be waited for.
#include "ChildWait.h"
#include "Launcher.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<gchar, GFreeDeleter>;

// Enough of the file's head for the content sniffers of shared-mime-info.
constexpr std::size_t kSniffBytes = 4096;

std::string absolutePath(const std::string& path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    GString_ cwd(g_get_current_dir());
    return std::string(cwd.get()) + "/" + path;
}

// The content type as the desktop sees it: the name first, the data where the name
// says nothing or is ambiguous.
std::string guessContentType(const std::string& path)
{
    unsigned char head[kSniffBytes];
    gsize length = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t n = ::read(fd, head, sizeof head);
        length = n > 0 ? static_cast<gsize>(n) : 0;
        ::close(fd);
    }
    GString_ type(g_content_type_guess(path.c_str(), length ? head : nullptr, length, nullptr));
    return type ? std::string(type.get()) : std::string();
}

void rememberPid(GDesktopAppInfo*, GPid pid, gpointer userData)
{
    auto* result = static_cast<std::optional<pid_t>*>(userData);
    if (!result->has_value())
        *result = pid;
}

LaunchResult launchWith(GAppInfo* app, const std::string& path)
{
    GError* error = nullptr;
    GString_ uri(g_filename_to_uri(absolutePath(path).c_str(), nullptr, &error));
    if (!uri) {
        g_clear_error(&error);
        return {LaunchStatus::Failed, std::nullopt};
    }
    GList uris{};
    uris.data = uri.get();

    LaunchResult result;
    gboolean launched = FALSE;
    if (G_IS_DESKTOP_APP_INFO(app)) {
        // Not reaped by GLib: the pid stays ours to wait for.
        launched = g_desktop_app_info_launch_uris_as_manager(
            G_DESKTOP_APP_INFO(app), &uris, nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
            nullptr, rememberPid, &result.pid, &error);
    } else {
        launched = g_app_info_launch_uris(app, &uris, nullptr, &error);
    }
    g_clear_error(&error);
    result.status = launched ? LaunchStatus::Ok : LaunchStatus::Failed;
    if (!launched)
        result.pid.reset();
    return result;
}

bool needsTerminal(GAppInfo* app)
{
    return G_IS_DESKTOP_APP_INFO(app)
           && g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(app), "Terminal");
}

// An application for `type` that opens its own window, when the desktop has one.
AppInfo findGraphicalApp(const std::string& type)
{
    GList* all = g_app_info_get_all_for_type(type.c_str());
    AppInfo found;
    for (GList* l = all; l && !found; l = l->next) {
        auto* app = static_cast<GAppInfo*>(l->data);
        if (!needsTerminal(app))
            found.reset(G_APP_INFO(g_object_ref(app)));
    }
    g_list_free_full(all, g_object_unref);
    return found;
}

// The terminal emulators tried, in order, with the options that make each run a
// command given as the remaining arguments in its own window and stay in the
// foreground until that command ends. x-terminal-emulator is the one the desktop
// (Debian's alternatives) names.
struct TerminalEmulator {
    const char* program;
    const char* runOptions;
};
constexpr TerminalEmulator kTerminals[] = {
    {"x-terminal-emulator", "-e"},
    {"xdg-terminal-exec", ""},
    {"gnome-terminal", "--wait --"},
    {"konsole", "--nofork -e"},
    {"xfce4-terminal", "--disable-server -x"},
    {"mate-terminal", "--disable-factory -x"},
    {"lxterminal", "-e"},
    {"terminator", "-x"},
    {"alacritty", "-e"},
    {"kitty", ""},
    {"foot", ""},
    {"xterm", "-e"},
    {"urxvt", "-e"},
};

// The first terminal emulator found in PATH, as the start of an Exec line.
std::string findTerminalCommand()
{
    for (const TerminalEmulator& terminal : kTerminals) {
        GString_ found(g_find_program_in_path(terminal.program));
        if (!found)
            continue;
        GString_ quoted(g_shell_quote(found.get()));
        std::string command = quoted.get();
        if (*terminal.runOptions)
            command += std::string(" ") + terminal.runOptions;
        return command;
    }
    return {};
}

// `app` (a terminal program) started inside a terminal emulator of our choosing.
// GLib would pick a terminal itself, but only from a short list without the
// desktop's own choice, and fails when none of those is installed. The
// application's entry is copied with the terminal put in front of its command, so
// GLib still expands the command's file codes and hands back the pid to wait for.
LaunchResult launchInTerminal(GAppInfo* app, const std::string& path)
{
    const char* entryFile = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app));
    const std::string terminal = findTerminalCommand();
    if (!entryFile || terminal.empty())
        return {LaunchStatus::Failed, std::nullopt};
    GKeyFile* entry = g_key_file_new();
    LaunchResult result{LaunchStatus::Failed, std::nullopt};
    if (g_key_file_load_from_file(entry, entryFile, G_KEY_FILE_NONE, nullptr)) {
        GString_ exec(g_key_file_get_string(entry, G_KEY_FILE_DESKTOP_GROUP,
                                            G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
        if (exec) {
            const std::string wrapped = terminal + " " + exec.get();
            g_key_file_set_string(entry, G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_EXEC,
                                  wrapped.c_str());
            g_key_file_set_boolean(entry, G_KEY_FILE_DESKTOP_GROUP,
                                   G_KEY_FILE_DESKTOP_KEY_TERMINAL, FALSE);
            // Started from its command line, never over D-Bus: a pid is needed.
            g_key_file_remove_key(entry, G_KEY_FILE_DESKTOP_GROUP,
                                  G_KEY_FILE_DESKTOP_KEY_DBUS_ACTIVATABLE, nullptr);
            if (GDesktopAppInfo* inTerminal = g_desktop_app_info_new_from_keyfile(entry)) {
                result = launchWith(G_APP_INFO(inTerminal), path);
                g_object_unref(inTerminal);
            }
        }
    }
    g_key_file_free(entry);
    return result;
}

// The default application for `type`; when that one runs in a terminal, another
// application for the type with a window of its own, else the default inside a
// terminal emulator. No terminal emulator at all is a failed launch.
LaunchResult launchForType(const std::string& type, const std::string& path)
{
    AppInfo app(type.empty() ? nullptr : g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!app)
        return {LaunchStatus::NoAssociation, std::nullopt};
    if (!needsTerminal(app.get()))
        return launchWith(app.get(), path);
    if (AppInfo graphical = findGraphicalApp(type))
        return launchWith(graphical.get(), path);
    return launchInTerminal(app.get(), path);
}

// A web browser declares itself as one, or at least takes web addresses.
bool isWebBrowser(GAppInfo* app)
{
    if (G_IS_DESKTOP_APP_INFO(app)) {
        const char* categories = g_desktop_app_info_get_categories(G_DESKTOP_APP_INFO(app));
        if (categories && std::strstr(categories, "WebBrowser"))
            return true;
    }
    if (const char** types = g_app_info_get_supported_types(app)) {
        for (; *types; ++types)
            if (std::strcmp(*types, "x-scheme-handler/http") == 0
                || std::strcmp(*types, "x-scheme-handler/https") == 0)
                return true;
    }
    return false;
}

bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class GioLaunchService final : public LaunchService {
public:
    LaunchResult launchDocument(const std::string& path) override
    {
        if (!isRegularFile(path))
            return {LaunchStatus::Failed, std::nullopt};
        return launchForType(guessContentType(path), path);
    }

    LaunchResult launchWithTextEditor(const std::string& path) override
    {
        if (!isRegularFile(path))
            return {LaunchStatus::Failed, std::nullopt};
        return launchForType("text/plain", path);
    }

    void waitForProcess(pid_t pid) override { waitForChild(pid); }

    bool openUri(const std::string& uri) override
    {
        GError* error = nullptr;
        const gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
        g_clear_error(&error);
        return ok;
    }

    bool hasWebBrowserForHtml() override
    {
        const AppInfo app(g_app_info_get_default_for_type("text/html", FALSE));
        return app && isWebBrowser(app.get());
    }
};

} // namespace

LaunchService& gioLaunchService()
{
    static GioLaunchService service;
    return service;
}

} // namespace velk
