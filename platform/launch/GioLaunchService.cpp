// Stand-in for ShellExecuteExA with SEE_MASK_NOCLOSEPROCESS and WaitForSingleObject:
// GIO finds the default application for a document's content type and starts it as
// our child, so that its pid can be waited for.
#include "Launcher.h"
#include "platform/signals/StopSignals.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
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
        const std::string type = guessContentType(path);
        AppInfo app(type.empty() ? nullptr : g_app_info_get_default_for_type(type.c_str(), FALSE));
        if (!app)
            return {LaunchStatus::NoAssociation, std::nullopt};
        return launchWith(app.get(), path);
    }

    LaunchResult launchWithTextEditor(const std::string& path) override
    {
        if (!isRegularFile(path))
            return {LaunchStatus::Failed, std::nullopt};
        AppInfo app(g_app_info_get_default_for_type("text/plain", FALSE));
        if (!app)
            return {LaunchStatus::NoAssociation, std::nullopt};
        return launchWith(app.get(), path);
    }

    void waitForProcess(pid_t pid) override
    {
        int status = 0;
        // A stop signal ends the wait, so that the view copy is wiped before
        // the program ends; the viewer keeps running.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR && !stopRequested()) {
        }
    }

    bool openUri(const std::string& uri) override
    {
        GError* error = nullptr;
        const gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
        g_clear_error(&error);
        return ok;
    }
};

} // namespace

LaunchService& gioLaunchService()
{
    static GioLaunchService service;
    return service;
}

} // namespace velk
