#pragma once

#include "tests/support/ScriptedServices.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace velk::test {

/// Points $XDG_CONFIG_HOME and $XDG_DATA_HOME at fresh empty folders for its
/// lifetime, and back when it goes, however the test ended: the registry, uca.xml and
/// every action file a test writes (it and the programs it starts) stay its own.
class FreshUserFolders {
public:
    FreshUserFolders() : m_config("XDG_CONFIG_HOME", "config"), m_data("XDG_DATA_HOME", "data") {}

private:
    class ScopedFolder {
    public:
        ScopedFolder(const char* variable, const char* hint) : m_variable(variable)
        {
            if (const char* old = std::getenv(variable))
                m_saved = old;
            const std::string folder = makeTempFolder(hint);
            setenv(variable, folder.substr(0, folder.size() - 1).c_str(), 1);
        }
        ~ScopedFolder()
        {
            if (m_saved)
                setenv(m_variable, m_saved->c_str(), 1);
            else
                unsetenv(m_variable);
        }
        ScopedFolder(const ScopedFolder&) = delete;
        ScopedFolder& operator=(const ScopedFolder&) = delete;

    private:
        const char* m_variable;
        std::optional<std::string> m_saved;
    };

    ScopedFolder m_config;
    ScopedFolder m_data;
};

} // namespace velk::test
