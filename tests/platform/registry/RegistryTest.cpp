/*
 * Exercises the registry calls against a database that the fixture places in a fresh config folder
 * for each test. Keys are created or opened first, and the handle obtained is then used to set,
 * query, enumerate or delete; setString and getString wrap that sequence for single text values.
 * Most checks turn on exact error codes, since callers tell a missing key, a malformed path and a
 * stale handle apart by them. The last tests look at the database file itself: its place, its mode
 * and its use by two processes at once.
 */
#include "RegistryFixture.h"

#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace velk::reg;

TEST_F(RegistryTest, OpenFindsWhatCreateMadeWithItsParents)
{
    HKEY key = nullptr;
    bool created = false;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", &key, &created),
              ERROR_SUCCESS);
    EXPECT_TRUE(created);
    RegCloseKey(key);

    struct Case {
        std::string path;
        LONG expected;
    };
    const Case cases[] = {
        {"SOFTWARE", ERROR_SUCCESS},
        {"SOFTWARE\\VELK", ERROR_SUCCESS},
        {"software\\velk\\1.0", ERROR_SUCCESS},     // names ignore case
        {"\\SOFTWARE\\VELK\\1.0\\", ERROR_SUCCESS}, // outer backslashes tolerated
        {"SOFTWARE\\VELK\\2.0", ERROR_FILE_NOT_FOUND},
        {"SOFTWARE\\\\VELK", ERROR_INVALID_PARAMETER},
        {std::string(256, 'x'), ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts as a non-null dummy, so the check below proves that a failed open resets the
        // handle to null instead of leaving it alone.
        HKEY opened = reinterpret_cast<HKEY>(1);
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, c.path, &opened), c.expected);
        EXPECT_EQ(opened != nullptr, c.expected == ERROR_SUCCESS);
        RegCloseKey(opened);
    }
    // The other root is a separate tree.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "SOFTWARE", &key), ERROR_FILE_NOT_FOUND);

    // Creating an existing key opens it, in any spelling.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Velk", &key, &created), ERROR_SUCCESS);
    EXPECT_FALSE(created);
    // The path is relative to the open handle, so finding 1.0 here shows that the differently
    // spelled create reached the existing VELK key.
    HKEY child = nullptr;
    EXPECT_EQ(RegOpenKeyEx(key, "1.0", &child), ERROR_SUCCESS);
    RegCloseKey(child);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesAreTypedCaseInsensitiveAndKeepTheirFirstSpelling)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", &key), ERROR_SUCCESS);
    // The zero bytes inside and at the end show that binary data is kept by its length and not cut
    // at the first zero.
    const unsigned char record[4] = {1, 0, 0xff, 0};
    ASSERT_EQ(RegSetValueEx(key, "Config", REG_BINARY, record, 4), ERROR_SUCCESS);
    // The length counts the terminating zero: seven letters plus one. An empty name stands for the
    // key's default value.
    ASSERT_EQ(RegSetValueEx(key, "", REG_SZ, "default", 8), ERROR_SUCCESS);
    // Differs from Config only in case, so it must replace that value instead of adding a second
    // one. The shorter length, 3 instead of 4, makes the replacement visible in the query.
    ASSERT_EQ(RegSetValueEx(key, "CONFIG", REG_BINARY, record, 3), ERROR_SUCCESS);

    unsigned char buffer[8] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueEx(key, "config", &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(buffer, record, 3), 0);
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", ""), "default");
    EXPECT_NE(exportRegistry("HKCU").find("\"Config\"=hex:01,00,ff\n"), std::string::npos);

    EXPECT_EQ(RegDeleteValue(key, "CONFIG"), ERROR_SUCCESS);
    // Finding nothing here proves that the two spellings shared one value, which the line above
    // removed.
    EXPECT_EQ(RegDeleteValue(key, "Config"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(key, "Config", &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

// A buffer shorter than the value fails, copies nothing and reports the length.
TEST_F(RegistryTest, QueryKeepsTheBufferSizeRule)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "K", &key), ERROR_SUCCESS);
    const std::string value(532, 'v');
    ASSERT_EQ(RegSetValueEx(key, "Config", REG_BINARY, value.data(), 532), ERROR_SUCCESS);
    // A null pointer is accepted together with length zero, and the value then exists with no
    // content.
    ASSERT_EQ(RegSetValueEx(key, "Empty", REG_BINARY, nullptr, 0), ERROR_SUCCESS);

    struct Case {
        const char* name;
        DWORD bufferSize;
        bool withBuffer;
        LONG expected;
        DWORD reported;
    };
    // The sizes 531, 532 and 533 lie just below, at and just above the length of the stored value.
    const Case cases[] = {
        {"Config", 531, true, ERROR_MORE_DATA, 532},
        {"Config", 532, true, ERROR_SUCCESS, 532},
        {"Config", 533, true, ERROR_SUCCESS, 532},
        {"Config", 0, false, ERROR_SUCCESS, 532}, // length only
        {"Empty", 0, true, ERROR_SUCCESS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.bufferSize));
        // Filled with a letter the value does not contain and longer than every case needs, so
        // copied bytes can be told from untouched ones.
        std::vector<char> buffer(600, 'b');
        // Goes in as the room in the buffer and comes back as the length of the value, even when
        // the call fails for lack of room.
        DWORD size = c.bufferSize;
        EXPECT_EQ(RegQueryValueEx(key, c.name, nullptr, c.withBuffer ? buffer.data() : nullptr,
                                  &size),
                  c.expected);
        EXPECT_EQ(size, c.reported);
        const bool copied = c.expected == ERROR_SUCCESS && c.withBuffer;
        // With 531 bytes of room the reported length is 532, and all 532 bytes compared must still
        // be the filler.
        EXPECT_EQ(std::string(buffer.data(), c.reported),
                  copied ? value.substr(0, c.reported) : std::string(c.reported, 'b'));
    }
    char byte = 0;
    // A buffer without a size is refused, as the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, "Config", nullptr, &byte, nullptr), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyIsRefusedWhileSubKeysExist)
{
    setString(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32", "", "/x.so");
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{A}"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(getString(HKEY_CLASSES_ROOT, "CLSID\\{a}\\inprocserver32", ""), "/x.so");
    // Keys have to go from the leaf upwards: once InprocServer32 is deleted, {A} has no sub-key
    // left and the next call may remove it.
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{A}\\InprocServer32"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "clsid\\{a}"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "CLSID\\{A}"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED); // a root stays
    // An empty key still exists.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteTreeRemovesAllBelowAndNothingBeside)
{
    setString(HKEY_CLASSES_ROOT, "A\\B\\C\\D", "v", "1");
    setString(HKEY_CLASSES_ROOT, "A\\B\\E", "v", "2");
    setString(HKEY_CLASSES_ROOT, "A\\B", "v", "3");
    // Bx begins with the same letter as B, so a deletion that matched paths by their leading text
    // would wrongly take it too.
    setString(HKEY_CLASSES_ROOT, "A\\Bx", "v", "4");
    setString(HKEY_CURRENT_USER, "A\\B", "v", "5");

    ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "a\\b"), ERROR_SUCCESS);
    // getString gives "<error 2>" when the key cannot be found; 2 is ERROR_FILE_NOT_FOUND.
    for (const char* gone : {"A\\B", "A\\B\\C", "A\\B\\C\\D", "A\\B\\E"})
        EXPECT_EQ(getString(HKEY_CLASSES_ROOT, gone, "v"), "<error 2>") << gone;
    EXPECT_EQ(getString(HKEY_CLASSES_ROOT, "A\\Bx", "v"), "4");
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "A\\B", "v"), "5");
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "A\\B"), ERROR_FILE_NOT_FOUND);

    // Without a sub-key the key stays, emptied.
    HKEY a = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "A", &a), ERROR_SUCCESS);
    setString(HKEY_CURRENT_USER, "A", "own", "6");
    EXPECT_EQ(RegDeleteTree(a, ""), ERROR_SUCCESS);
    std::string name;
    // ERROR_NO_MORE_ITEMS rather than ERROR_FILE_NOT_FOUND shows that A itself is still there, so
    // the error in the next check comes from the missing value and not from a missing key.
    EXPECT_EQ(RegEnumKey(a, 0, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "A", "own"), "<error 2>");
    RegCloseKey(a);
}

TEST_F(RegistryTest, EnumKeyListsSubKeysInNameOrderIgnoringCase)
{
    // Created out of order, and plain byte order would put GAMMA before alpha2. Each name also
    // gets a child Q, which must not turn up in the list of P.
    for (const char* name : {"beta", "Alpha", "GAMMA", "alpha2"}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, std::string("P\\") + name + "\\Q", &key),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    HKEY parent = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "P", &parent), ERROR_SUCCESS);
    std::vector<std::string> names;
    std::string name;
    LONG rc;
    // The index rises until a call fails; rc outlives the loop so that the reason for stopping can
    // be checked.
    for (DWORD i = 0; (rc = RegEnumKey(parent, i, &name)) == ERROR_SUCCESS; ++i)
        names.push_back(name);
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "beta", "GAMMA"}));
    RegCloseKey(parent);
}

TEST_F(RegistryTest, HandlesFollowTheirKey)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Gone", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Gone"), ERROR_SUCCESS);
    // Deleting the key leaves the handle open. Calls through it report the key as missing, and the
    // handle still has to be closed once; after that it is invalid.
    EXPECT_EQ(RegSetValueEx(key, "v", REG_SZ, "x", 2), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueEx(key, "v", REG_SZ, "x", 2), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DatabaseIsPrivateAndFollowsTheConfigFolder)
{
    // Writing a value first makes sure that the database file exists for stat below.
    setString(HKEY_CURRENT_USER, "K", "v", "here");
    EXPECT_EQ(registryDatabasePath(), m_config + "velk/registry.db");
    struct stat st {};
    ASSERT_EQ(stat(registryDatabasePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string other = velk::test::makeTempFolder("other");
    setenv("XDG_CONFIG_HOME", other.c_str(), 1);
    // The path is worked out again at each call, so changing the variable switches to another,
    // empty registry, and changing it back finds the stored value.
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "K", "v"), "<error 2>");
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    EXPECT_EQ(getString(HKEY_CURRENT_USER, "K", "v"), "here");
}

// Two processes writing at once: every write of both must land.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWrites = 150;
    std::vector<pid_t> children;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kWrites; ++i) {
                // Both writers share the same seven keys, so they compete to create them, but the
                // writer's number keeps the value names apart. For example, writer 1 at i = 9
                // stores w1_9 in K2.
                const std::string key = "Shared\\K" + std::to_string(i % 7);
                const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
                HKEY h = nullptr;
                failures += RegCreateKeyEx(HKEY_CURRENT_USER, key, &h) != ERROR_SUCCESS;
                failures += RegSetValueEx(h, name, REG_SZ, name.c_str(),
                                          static_cast<DWORD>(name.size() + 1))
                            != ERROR_SUCCESS;
                RegCloseKey(h);
            }
            // _exit ends the child at once, so it neither returns into the test runner nor runs
            // the exit handlers inherited from the parent.
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    // Waiting starts only after both children have been forked; waiting inside the loop above
    // would run them one after the other.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int found = 0;
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < kWrites; ++i) {
            const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(i);
            found += getString(HKEY_CURRENT_USER, "Shared\\K" + std::to_string(i % 7), name)
                     == name;
        }
    // Each value holds its own name as text, so this counts the values that are both present and
    // correct: 300 in all.
    EXPECT_EQ(found, 2 * kWrites);
}
