// Runs every test of one executable in a throwaway home: HOME and the XDG folders
// point into a fresh temporary folder, so no test reads or writes the real
// settings, keys files or registry. Windows use the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/velk-test-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return 2;
    const std::string home = root;
    for (const char* sub : {"/config", "/data", "/runtime", "/cache"})
        mkdir((home + sub).c_str(), 0700);
    setenv("HOME", root, 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
