// A registry database that cannot be opened or written makes each call fail with an
// error that says why; nothing crashes and nothing already stored is lost. Tests may
// run as root, so denial is made from things root cannot get past either (a folder or
// a symbolic link in the file's place, bytes that are no database, a file-size limit)
// or from a child process that runs as an ordinary user.
#include "DatabaseTroubles.h"
#include "RegistryFixture.h"

#include <csignal>
#include <cstdlib>
#include <vector>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::reg;

namespace {

// Every kind of call, each giving its result in order: create, open, set, query,
// enumerate, delete tree, export.
std::vector<LONG> everyCall()
{
    std::vector<LONG> results;
    HKEY key = nullptr;
    results.push_back(RegCreateKeyEx(HKEY_CURRENT_USER, "New", &key));
    RegCloseKey(key);
    key = nullptr;
    results.push_back(RegOpenKeyEx(HKEY_CURRENT_USER, "K", &key));
    RegCloseKey(key);
    results.push_back(RegSetValueEx(HKEY_CURRENT_USER, "v", REG_SZ, "x", 2));
    DWORD size = 0;
    results.push_back(RegQueryValueEx(HKEY_CURRENT_USER, "v", nullptr, nullptr, &size));
    std::string name;
    results.push_back(RegEnumKey(HKEY_CURRENT_USER, 0, &name));
    results.push_back(RegDeleteTree(HKEY_CURRENT_USER, "K"));
    LONG exported = ERROR_SUCCESS;
    const std::string text = exportRegistry("", &exported);
    results.push_back(text.empty() ? exported : ERROR_SUCCESS);
    return results;
}

} // namespace

TEST_F(RegistryTest, UnusableDatabaseFailsEveryCallSayingWhy)
{
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
        LONG expected;
    };
    const Case cases[] = {
        {"a folder in its place", [](const std::string& path) { mkdir(path.c_str(), 0700); },
         ERROR_CANTOPEN},
        {"a symbolic link", [](const std::string& path) {
             const std::string target = velk::test::makeTempFolder("target") + "real.db";
             velk::test::writeFile(target, "");
             ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
         }, ERROR_CANTOPEN},
        {"no database", [](const std::string& path) {
             velk::test::writeFile(path, std::string(4096, 'G'));
         }, ERROR_BADDB},
        {"damaged tables", [](const std::string&) {
             setString(HKEY_CURRENT_USER, "K", "v", "stored");
             velk::test::damageDatabase();
         }, ERROR_BADDB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("XDG_CONFIG_HOME", velk::test::makeTempFolder("spoilt").c_str(), 1);
        c.spoil(registryDatabasePath());
        EXPECT_EQ(everyCall(), std::vector<LONG>(7, c.expected));
    }
}

// Another program in the middle of a long write: every call gives up with ERROR_BUSY
// after a short wait instead of hanging or pretending the key is missing, and once
// the other program is done everything stored is there.
TEST_F(RegistryTest, BusyDatabaseFailsEveryCallWithBusy)
{
    setString(HKEY_CURRENT_USER, "K", "v", "stored");
    {
        velk::test::DatabaseHolder other;
        ASSERT_TRUE(other.held());
        EXPECT_EQ(everyCall(), std::vector<LONG>(7, ERROR_BUSY));
    }
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "K", "v"), "stored");
    EXPECT_NE(registryErrorText(ERROR_BUSY).find("in use by another program"), std::string::npos);
}

// A database the user may read but not write (the file, or the folder its journal
// needs) still answers every read; writes fail with ERROR_WRITE_PROTECT.
TEST_F(RegistryTest, ReadOnlyDatabaseServesReadsAndRefusesWrites)
{
    struct Case {
        const char* what;
        bool fileWritable;
        bool folderWritable;
    };
    const Case cases[] = {{"read-only file", false, true}, {"read-only folder", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("XDG_CONFIG_HOME", velk::test::makeTempFolder("readonly").c_str(), 1);
        setString(HKEY_CURRENT_USER, "K", "v", "stored");
        const std::string path = registryDatabasePath();
        const std::string folder = path.substr(0, path.rfind('/'));
        velk::test::giveToUnprivileged(path, c.fileWritable);
        ASSERT_EQ(chmod(path.c_str(), c.fileWritable ? 0600 : 0444), 0);
        velk::test::giveToUnprivileged(folder, c.folderWritable);
        ASSERT_EQ(chmod(folder.c_str(), c.folderWritable ? 0700 : 0555), 0);
        ASSERT_EQ(chmod(std::getenv("XDG_CONFIG_HOME"), 0755), 0);

        EXPECT_TRUE(velk::test::runUnprivileged([] {
            HKEY key = nullptr;
            char text[16] = {};
            DWORD size = sizeof text;
            std::string name;
            LONG exported = ERROR_CANTOPEN;
            const bool reads = RegOpenKeyEx(HKEY_CURRENT_USER, "K", &key) == ERROR_SUCCESS
                               && RegQueryValueEx(key, "v", nullptr, text, &size) == ERROR_SUCCESS
                               && std::string(text) == "stored"
                               && RegEnumKey(HKEY_CURRENT_USER, 0, &name) == ERROR_SUCCESS
                               && !exportRegistry("HKCU", &exported).empty();
            HKEY created = nullptr;
            const bool writesRefused =
                RegSetValueEx(key, "v", REG_SZ, "x", 2) == ERROR_WRITE_PROTECT
                && RegCreateKeyEx(HKEY_CURRENT_USER, "New", &created) == ERROR_WRITE_PROTECT
                && RegDeleteTree(HKEY_CURRENT_USER, "K") == ERROR_WRITE_PROTECT;
            return reads && writesRefused;
        }));
        EXPECT_EQ(getString(HKEY_CURRENT_USER, "K", "v"), "stored");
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
