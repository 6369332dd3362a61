#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace velk {

/// How handing a document or link to the desktop went.
enum class LaunchStatus {
    Ok,            ///< a program was started (or an already running one was given the document)
    NoAssociation, ///< no default application for the document's content type
    Failed,        ///< anything else: missing file, program that cannot start, ...
};

/// The result of a launch. `pid` is set when a new process was started that the
/// caller may wait for; a program reached over D-Bus activation gives none, and
/// then there is nothing to wait for.
struct LaunchResult {
    LaunchStatus status = LaunchStatus::Failed;
    std::optional<pid_t> pid;
};

/// Opening documents and links with the programs the desktop associates with them.
/// The real implementation uses GIO; tests pass a scripted one.
class LaunchService {
public:
    virtual ~LaunchService() = default;

    /// Opens a local file with the default application of its content type.
    virtual LaunchResult launchDocument(const std::string& path) = 0;

    /// Opens a local file with the default application for plain text, the
    /// fallback for documents of a type no program is associated with.
    virtual LaunchResult launchWithTextEditor(const std::string& path) = 0;

    /// Returns when the process has ended; the events of the window thread keep
    /// running meanwhile, and a stop signal ends the wait early. The process must
    /// be a child started by this service (it is reaped here).
    virtual void waitForProcess(pid_t pid) = 0;

    /// Hands a URI ("https:", "mailto:") to its default handler; nothing to wait for.
    virtual bool openUri(const std::string& uri) = 0;

    /// Whether the desktop opens HTML pages in a web browser. Without one, the
    /// handler for HTML is often a text editor (HTML is a kind of text), which would
    /// show the help pages as source.
    virtual bool hasWebBrowserForHtml() { return true; }
};

/// The GIO implementation.
LaunchService& gioLaunchService();

} // namespace velk
