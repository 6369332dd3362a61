#pragma once

// A launch service for window tests: records what would have been opened and
// answers from a script, so no real viewer or browser starts.
#include "platform/launch/Launcher.h"
#include "tests/support/TestServices.h"

#include <string>
#include <vector>

namespace velk::test {

class ScriptedLauncher final : public LaunchService {
public:
    ScriptedLauncher() { routeLauncher(this); }
    ~ScriptedLauncher() override { routeLauncher(nullptr); }

    LaunchResult launchDocument(const std::string& path) override
    {
        documents.push_back(path);
        return documentResult;
    }
    LaunchResult launchWithTextEditor(const std::string& path) override
    {
        textEditorDocuments.push_back(path);
        return textEditorResult;
    }
    void waitForProcess(pid_t pid) override { waitedFor.push_back(pid); }
    bool openUri(const std::string& uri) override
    {
        uris.push_back(uri);
        return uriResult;
    }

    bool hasWebBrowserForHtml() override { return htmlBrowser; }

    LaunchResult documentResult{LaunchStatus::Ok, 4242};
    bool htmlBrowser = true;
    LaunchResult textEditorResult{LaunchStatus::Ok, 4343};
    bool uriResult = true;

    std::vector<std::string> documents;
    std::vector<std::string> textEditorDocuments;
    std::vector<pid_t> waitedFor;
    std::vector<std::string> uris;
};

} // namespace velk::test
