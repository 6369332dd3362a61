#pragma once

// Each test gets a session of its own, so no state passes to the next test.
#include "config/Config.h"
#include "session/Session.h"
#include "tests/support/TestServices.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace velk::test {

/// A program run's session for a test: Config starts as the default record (or
/// `start`) with no key in use, and the services forward to the test's scripted
/// doubles (testServices()).
class TestSession : public Session {
public:
    explicit TestSession(const ConfigRecord& start = defaultConfigRecord()) : Session(testServices())
    {
        Config = start;
    }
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
