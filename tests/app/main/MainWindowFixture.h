#pragma once

#include "app/AppWindows.h"
#include "app/BatchCommands.h"
#include "config/Config.h"
#include "app/Main.h"
#include "progress/Progress_Dlg.h"
#include "tests/keystore/KeysFileFixtures.h"
#include "tests/support/ScopedGlobals.h"
#include "tests/support/TestSession.h"
#include "tests/support/ScriptedServices.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace velk::test {

/// The real main program's windows with scripted message boxes and file dialogs.
/// Questions are answered by the start of their text; unknown questions get No.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_boxes.onShow = [this](const ShownMessage& m) {
            for (const auto& [prefix, answer] : m_answers)
                if (m.text.rfind(prefix, 0) == 0)
                    return answer;
            return (m.style & MB_YESNO) ? int(IDNO) : int(IDOK);
        };
        m_windows = std::make_unique<AppWindows>(m_session);
        m_windows->createOthers();
        m_windows->main()->show();
    }

    void TearDown() override { m_windows.reset(); }

    /// Makes `key` the current key, as choosing it in the keys window would.
    void useKey(const KeyRecord& key)
    {
        m_session.CurrentKey = key;
        m_session.CurrentKeyValid = true;
        m_session.Config.CurrentKeyId = key.KeyId;
        m_session.Config.CurrentAlgorithm = static_cast<std::int32_t>(key.Algorithm);
    }

    void answer(const std::string& prefix, int answer) { m_answers[prefix] = answer; }

    void click(const char* name)
    {
        auto* button = m_windows->main()->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        BatchCommands* commands = m_windows->commands();
        const bool workingBefore = commands && commands->working();
        button->click();
        // A command's files are worked on beside the window: the end of the work
        // this click started is awaited here, as a user would wait for it.
        if (commands && !workingBefore)
            commands->waitForWork();
    }

    /// The texts of every message shown so far, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const ShownMessage& m : m_boxes.shown)
            out.push_back(m.text);
        return out;
    }

    QWidget* progressWindow() const { return m_windows->progress(); }

    // An empty registry and a program run of its own for each test.
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", makeTempFolder("config")};
    TestSession m_session;
    ScriptedMessageBox m_boxes;
    ScriptedFileDialogs m_dialogs;
    std::map<std::string, int> m_answers;
    std::unique_ptr<AppWindows> m_windows;
};

} // namespace velk::test
