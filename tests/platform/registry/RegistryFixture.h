#pragma once

#include "platform/registry/Registry.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Gives each test its own empty registry: XDG_CONFIG_HOME points at a fresh folder
// for the test's duration (the database follows it at every call).
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = std::getenv("XDG_CONFIG_HOME");
        m_config = velk::test::makeTempFolder("config");
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1); }

    // Creates `path` below `root` and writes one REG_SZ value into it.
    static void setString(velk::reg::HKEY root, const std::string& path, const std::string& name,
                          const std::string& text)
    {
        using namespace velk::reg;
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(root, path, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(key, name, REG_SZ, text.c_str(),
                                static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // The REG_SZ text of a value, or "<error N>".
    static std::string getString(velk::reg::HKEY root, const std::string& path,
                                 const std::string& name)
    {
        using namespace velk::reg;
        HKEY key = nullptr;
        if (LONG rc = RegOpenKeyEx(root, path, &key); rc != ERROR_SUCCESS)
            return "<error " + std::to_string(rc) + ">";
        char buffer[512] = {};
        DWORD size = sizeof buffer;
        const LONG rc = RegQueryValueEx(key, name, nullptr, buffer, &size);
        RegCloseKey(key);
        return rc == ERROR_SUCCESS ? std::string(buffer) : "<error " + std::to_string(rc) + ">";
    }

    std::string m_config;
    std::string m_saved;
};
