/*
 * Lets code hold one fixed set of services while tests swap what stands behind them.
 * testServices() hands out pointers to forwarding objects, and each forwarded call looks up the
 * current double in an atomic global, falling back to a default when that is null. The route
 * functions only store a pointer: nothing here owns a double or waits for calls already running in
 * it, so a double must outlive any call a work thread may still be making.
 */
#include "TestServices.h"

#include <atomic>

namespace velk::test {
namespace {

// Work threads call through these while a test's thread routes: atomics.
std::atomic<MessageBoxService*> g_messages{nullptr};
std::atomic<FileDialogService*> g_dialogs{nullptr};
std::atomic<CursorService*> g_cursor{nullptr};
std::atomic<LaunchService*> g_launcher{nullptr};
std::atomic<ProgressTarget*> g_display{nullptr};

// Forwards through the public routedMessages(), so a test asking for the current service gets the
// same one this object would call.
class RoutedMessages final : public MessageBoxService {
public:
    int show(QWidget* owner, const std::string& text, const std::string& caption, unsigned style) override
    {
        return routedMessages().show(owner, text, caption, style);
    }
};

class RoutedDialogs final : public FileDialogService {
public:
    std::vector<std::string> openFiles(QWidget* owner, const std::string& title,
                                       const std::string& filter) override
    {
        return target().openFiles(owner, title, filter);
    }
    std::optional<std::string> saveFile(QWidget* owner, const std::string& title,
                                        const std::string& filter) override
    {
        return target().saveFile(owner, title, filter);
    }

private:
    // The global is loaded once into a local, so the null check and the call use the same pointer
    // even if another thread reroutes in between. The other lookups follow the same pattern.
    static FileDialogService& target()
    {
        FileDialogService* routed = g_dialogs;
        return routed ? *routed : cancellingFileDialogs();
    }
};

class RoutedCursor final : public CursorService {
public:
    void setBusy() override { target().setBusy(); }
    void setNormal() override { target().setNormal(); }

private:
    static CursorService& target()
    {
        CursorService* routed = g_cursor;
        return routed ? *routed : unchangingCursor();
    }
};

class RoutedLauncher final : public LaunchService {
public:
    LaunchResult launchDocument(const std::string& path) override { return target().launchDocument(path); }
    LaunchResult launchWithTextEditor(const std::string& path) override
    {
        return target().launchWithTextEditor(path);
    }
    void waitForProcess(pid_t pid) override { target().waitForProcess(pid); }
    bool openUri(const std::string& uri) override { return target().openUri(uri); }
    bool hasWebBrowserForHtml() override { return target().hasWebBrowserForHtml(); }

private:
    // With no double routed, calls reach gioLaunchService(), so a test that must not launch
    // through it has to route a launcher first.
    static LaunchService& target()
    {
        LaunchService* routed = g_launcher;
        return routed ? *routed : gioLaunchService();
    }
};

// Holds no state of its own: if the display is rerouted between startFile and showFinished, the
// two calls land on different targets.
class RoutedDisplay final : public ProgressTarget {
public:
    void startFile(const std::string& path, bool keepOkButton) override
    {
        routedDisplay().startFile(path, keepOkButton);
    }
    void beginProcessing(bool cancellable) override { routedDisplay().beginProcessing(cancellable); }
    void showPercent(unsigned percent) override { routedDisplay().showPercent(percent); }
    void stopTimer() override { routedDisplay().stopTimer(); }
    void showFinished() override { routedDisplay().showFinished(); }
    void showCompleted(bool okEnabled) override { routedDisplay().showCompleted(okEnabled); }
    void hideDisplay() override { routedDisplay().hideDisplay(); }
    void showBytes(std::uint64_t done, std::uint64_t total) override { routedDisplay().showBytes(done, total); }
    void showPass(unsigned pass, unsigned passes) override { routedDisplay().showPass(pass, passes); }
    void showFileCount(std::size_t number, std::size_t count) override
    {
        routedDisplay().showFileCount(number, count);
    }
};

} // namespace

MessageBoxService& routedMessages()
{
    MessageBoxService* routed = g_messages;
    return routed ? *routed : consoleMessageBox();
}

ProgressTarget& routedDisplay()
{
    ProgressTarget* routed = g_display;
    return routed ? *routed : silentProgressTarget();
}

// Each kind has one slot, not a stack. If double A routes itself and then B does, B gets the
// calls; when B's destructor routes null, the default returns, not A, even if A is still alive.
void routeMessages(MessageBoxService* service) { g_messages = service; }
void routeDialogs(FileDialogService* service) { g_dialogs = service; }
void routeCursor(CursorService* service) { g_cursor = service; }
void routeLauncher(LaunchService* service) { g_launcher = service; }
void routeDisplay(ProgressTarget* service) { g_display = service; }

// The forwarders are static, so every returned copy points to the same five objects and stays
// usable after the caller's scope ends. Changing a pointer in one copy affects that copy alone,
// while a route call affects them all.
Services testServices()
{
    static RoutedMessages messages;
    static RoutedDialogs dialogs;
    static RoutedCursor cursor;
    static RoutedLauncher launcher;
    static RoutedDisplay display;
    Services services;
    services.messages = &messages;
    services.dialogs = &dialogs;
    services.cursor = &cursor;
    services.launcher = &launcher;
    services.display = &display;
    return services;
}

} // namespace velk::test
