#pragma once

// The settings and the key in use are process-wide; a test that changes them, or
// fails half-way, must not hand its state to the next one.
#include "config/Config.h"
#include "platform/secure/SecureObject.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace velk::test {

/// For its lifetime: Config starts as the default record (or `start`) with no key
/// in use; at scope exit Config, CurrentKey and CurrentKeyValid are as before it,
/// however the test ended.
class ScopedSettings {
public:
    explicit ScopedSettings(const ConfigRecord& start = defaultConfigRecord())
        : m_config(Config)
        , m_keyValid(CurrentKeyValid)
    {
        *m_key = CurrentKey;
        Config = start;
        ClearCurrentKey();
    }
    ~ScopedSettings()
    {
        Config = m_config;
        CurrentKey = *m_key;
        CurrentKeyValid = m_keyValid;
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

private:
    ConfigRecord m_config;
    SecureObject<KeyRecord> m_key;
    bool m_keyValid;
};

/// Sets an environment variable for its lifetime and puts back the old value (or
/// its absence) at scope exit; set() changes it again meanwhile.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& value) { setenv(m_name.c_str(), value.c_str(), 1); }

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace velk::test
