// A registry database that cannot be opened or written makes each call fail with an
// error; nothing crashes and nothing already stored is lost. Tests run as root, so
// denial is made from things root cannot get past either: a folder or a symbolic link
// in the file's place, bytes that are no database, and a file-size limit.
#include "RegistryFixture.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::reg;

TEST_F(RegistryTest, UnusableDatabaseFailsEveryCall)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
    };
    const Case cases[] = {
        {"a folder in its place", [](const std::string& path) { mkdir(path.c_str(), 0700); }},
        {"no database", [](const std::string& path) {
             velk::test::writeFile(path, std::string(4096, 'G'));
         }},
        {"a symbolic link", [](const std::string& path) {
             const std::string target = velk::test::makeTempFolder("target") + "real.db";
             velk::test::writeFile(target, "");
             symlink(target.c_str(), path.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("XDG_CONFIG_HOME", velk::test::makeTempFolder("spoilt").c_str(), 1);
        c.spoil(registryDatabasePath());

        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "K", &key), ERROR_CANTOPEN);
        EXPECT_EQ(key, nullptr);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "", &key), ERROR_CANTOPEN);
        EXPECT_EQ(RegSetValueEx(HKEY_CURRENT_USER, "v", REG_SZ, "x", 2), ERROR_CANTOPEN);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, "v", nullptr, nullptr, &size),
                  ERROR_CANTOPEN);
        std::string name;
        EXPECT_EQ(RegEnumKey(HKEY_CURRENT_USER, 0, &name), ERROR_CANTOPEN);
        EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "K"), ERROR_CANTOPEN);
        bool ok = true;
        EXPECT_EQ(exportRegistry("", &ok), "");
        EXPECT_FALSE(ok);
    }
}

// A write the disk refuses fails the call and leaves the stored values as they were.
TEST_F(RegistryTest, FailedWriteReportsCantWriteAndKeepsTheOldValue)
{
    setString(HKEY_CURRENT_USER, "K", "v", "old");
    struct stat st {};
    ASSERT_EQ(stat(registryDatabasePath().c_str(), &st), 0);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(st.st_size), static_cast<rlim_t>(st.st_size)};
        setrlimit(RLIMIT_FSIZE, &limit);
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CURRENT_USER, "K", &key) != ERROR_SUCCESS)
            _exit(10);
        const std::string big(256 * 1024, 'n');
        const LONG rc = RegSetValueEx(key, "v", REG_BINARY, big.data(),
                                      static_cast<DWORD>(big.size()));
        _exit(rc == ERROR_CANTWRITE ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "K", "v"), "old");
}
