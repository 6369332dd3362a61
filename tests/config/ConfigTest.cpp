/*
 * Runs the loading and saving of the settings record against a real registry database in a
 * temporary folder, and checks what is reported, what is kept in memory and what reaches the disk.
 * Most tests first store a record, then call LoadConfig and compare its outcome and the filled
 * SettingsState with what was stored. The later tests carry one SettingsState on from loading to
 * saving, because flags set on the way decide whether a save at exit writes anything. Trouble such
 * as a held, damaged or read-only database is set up only after the record is stored.
 */
#include "config/Config.h"
#include "keystore/KeysFile.h"
#include "platform/registry/Registry.h"
#include "tests/keystore/KeysFileFixtures.h"
#include "tests/platform/registry/DatabaseTroubles.h"
#include "tests/support/TestSession.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace velk;
using namespace velk::test;

namespace {

// Each test starts from an empty registry in its own config folder. The store only
// reports: the scripted message box and cursor must stay untouched (the windows
// show its problems, see the keys window's tests).
class ConfigTest : public ::testing::Test {
protected:
    // Runs after each test body, so a message box or cursor change fails whichever test caused it.
    // The text of the first box is fetched only when the check fails, which is when the list has
    // an entry.
    void TearDown() override
    {
        EXPECT_TRUE(m_boxes.shown.empty()) << m_boxes.shown.front().text;
        EXPECT_TRUE(m_cursor.log.empty());
    }

    // Goes round WriteConfigRecord and puts raw bytes under the value LoadConfig reads, so that
    // sizes no proper save would produce can be stored. A failed ASSERT leaves only this helper;
    // the calling test goes on.
    static void storeValue(const void* data, reg::DWORD size)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", &key),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::RegSetValueEx(key, "Config", reg::REG_BINARY, data, size), reg::ERROR_SUCCESS);
        reg::RegCloseKey(key);
    }

    // Builds on the defaults, so a test needs to name just the fields it is about.
    static ConfigRecord recordNaming(std::uint32_t id, const std::string& path)
    {
        ConfigRecord r = defaultConfigRecord();
        r.CurrentKeyId = id;
        r.CurrentAlgorithm = 0;
        setFieldText(r.CurrentKeysPath, sizeof r.CurrentKeysPath, path);
        return r;
    }

    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", makeTempFolder("config")};
    ScriptedMessageBox m_boxes;
    RecordingCursor m_cursor;
};

// Compares raw bytes, so what follows the end of a path's text counts too, not just the visible
// values.
bool sameRecord(const ConfigRecord& a, const ConfigRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(ConfigTest, FirstStartUsesTheDefaultsSilently)
{
    SettingsState state;
    ConfigRecord& r = state.Config;
    // Fills the record with a pattern first: a byte that LoadConfig failed to set would stay 0x5A
    // and break the comparison with the defaults.
    std::memset(&r, 0x5A, sizeof r);
    const ConfigLoadResult result = LoadConfig(state);
    EXPECT_EQ(result.outcome, ConfigLoadOutcome::FirstStart);
    EXPECT_EQ(configLoadProblemText(result), "");
    EXPECT_TRUE(sameRecord(r, defaultConfigRecord()));
    EXPECT_EQ(r.DefaultAlgorithm, 1);
    EXPECT_STREQ(r.DefaultKeysPath, "~/keys.velk");
    EXPECT_STREQ(r.CurrentKeysPath, "~/keys.velk");
    EXPECT_FALSE(state.CurrentKeyValid);
}

TEST_F(ConfigTest, OnlyAValueOfExactly532BytesIsAccepted)
{
    // 531 and 533 miss the accepted size by one on either side. Size 0 is a value that exists but
    // is empty, which must count as corrupted and not as a first start.
    for (std::size_t size : {0u, 531u, 533u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\x11');
        storeValue(bytes.data(), static_cast<reg::DWORD>(bytes.size()));
        SettingsState state;
        const ConfigLoadResult result = LoadConfig(state);
        EXPECT_EQ(result.outcome, ConfigLoadOutcome::Corrupted);
        EXPECT_TRUE(sameRecord(state.Config, defaultConfigRecord()));
        EXPECT_EQ(configLoadProblemText(result),
                  "ERROR: Configuration file corrupted. Please re-save options from the OPTION MENU.");
    }
}

TEST_F(ConfigTest, SaveThenLoadFindsTheCurrentKey)
{
    const std::string keys = makeTempFolder("keys") + "k.velk";
    // Two keys share the id 5. The lookup takes the first in file order, so "first five" is
    // expected below and the later one is never reached.
    writeFile(keys, keysFileBytes({makeKey(4, 0, "four"), makeKey(5, 1, "first five"),
                                   makeKey(5, 0, "second five")}));
    ConfigRecord saved = recordNaming(5, keys);
    saved.KeyIdCounter = 26;
    saved.FilesEncrypted = 3;
    ASSERT_TRUE(WriteConfigRecord(saved));

    SettingsState loaded;
    const ConfigLoadResult result = LoadConfig(loaded);
    EXPECT_EQ(result.outcome, ConfigLoadOutcome::Loaded);
    EXPECT_EQ(result.keyLookup, KeysFileOutcome::Found);
    EXPECT_EQ(configLoadProblemText(result), "");
    EXPECT_TRUE(sameRecord(loaded.Config, saved));
    ASSERT_TRUE(loaded.CurrentKeyValid);
    EXPECT_EQ(loaded.CurrentKey.KeyId, 5u);
    EXPECT_EQ(fieldText(loaded.CurrentKey.Comment, sizeof loaded.CurrentKey.Comment), "first five");
}

TEST_F(ConfigTest, KeyLookupOutcomes)
{
    const std::string folder = makeTempFolder("lookup");
    writeFile(folder + "three", "abc");
    // Key 5 is in this file, yet the 1000 passed here must get it rejected as LengthMismatch: a
    // file that fails its length check yields no key.
    writeFile(folder + "mismatch", keysFileBytes({makeKey(5)}, 1000));
    writeFile(folder + "other", keysFileBytes({makeKey(6)}));
    // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would wait
    // without end. The lookup has to give up with CannotOpen instead.
    ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
    alarm(20); // a lookup that waits on the FIFO ends the test binary
    struct Case {
        const char* label;
        std::uint32_t id;
        std::string path;
        // Empty means that no lookup was made because the record names no path, which differs from
        // a lookup that failed.
        std::optional<KeysFileOutcome> lookup;
        // Stays empty where the file or the key is merely absent; only a damaged keys file is
        // worth telling the user about.
        std::string message;
    } cases[] = {
        {"missing file", 5, folder + "absent", KeysFileOutcome::CannotOpen, ""},
        {"a FIFO", 5, folder + "fifo", KeysFileOutcome::CannotOpen, ""},
        {"key not in file", 5, folder + "other", KeysFileOutcome::NotFound, ""},
        {"no path", 5, "", std::nullopt, ""},
        {"three bytes", 5, folder + "three", KeysFileOutcome::TooShort,
         "ERROR! KEYS FILE\n" + folder + "three\nCORRUPTED! UNABLE TO USE IT!"},
        {"length mismatch", 5, folder + "mismatch", KeysFileOutcome::LengthMismatch,
         "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ConfigRecord stored = recordNaming(c.id, c.path);
        ASSERT_TRUE(WriteConfigRecord(stored));
        SettingsState loaded;
        const ConfigLoadResult result = LoadConfig(loaded);
        EXPECT_EQ(result.outcome, ConfigLoadOutcome::Loaded);
        EXPECT_EQ(result.keyLookup, c.lookup);
        EXPECT_EQ(configLoadProblemText(result), c.message);
        EXPECT_FALSE(loaded.CurrentKeyValid);
        EXPECT_TRUE(sameRecord(loaded.Config, stored)) << "the record survives a key that cannot be had";
    }
    // Cancels the pending alarm, which would otherwise end the test binary during a later test.
    alarm(0);
}

// A settings database that another program holds, or that is damaged, is not a
// first start: the problem is named, the defaults serve the run, and a confirmed
// exit does not write them over the stored settings (a key counter of 42 going back
// to 0 would hand out identifiers again) unless the user chose a key meanwhile;
// then the write is tried and its failure reported.
TEST_F(ConfigTest, AnUnreadableDatabaseIsNamedAndItsSettingsAreNotOverwritten)
{
    struct Case {
        const char* what;
        // A shared_ptr<void> still destroys the DatabaseHolder it was made from, so dropping it
        // ends the hold. Damage lies in the file itself, so that case has nothing to hold and
        // returns null.
        std::function<std::shared_ptr<void>()> spoil; // the trouble lasts while held
        reg::LONG error;
    };
    const Case cases[] = {
        {"held by another program", [] { return std::make_shared<DatabaseHolder>(); },
         reg::ERROR_BUSY},
        {"damaged", [] {
             damageDatabase();
             return std::shared_ptr<void>();
         }, reg::ERROR_BADDB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case its own database, so the trouble of one cannot reach the next.
        m_configHome.set(makeTempFolder("config"));
        ConfigRecord stored = recordNaming(5, "/nowhere/keys.velk");
        stored.KeyIdCounter = 42;
        stored.FilesEncrypted = 7;
        storeValue(&stored, sizeof stored);
        const auto trouble = c.spoil();
        // Read after the trouble is in place, so for the damaged case the damaged bytes are the
        // ones that must stay unchanged.
        const std::string before = readFile(reg::registryDatabasePath());

        SettingsState loaded;
        const ConfigLoadResult result = LoadConfig(loaded);
        EXPECT_EQ(result.outcome, ConfigLoadOutcome::Unreadable);
        EXPECT_EQ(result.registryError, c.error);
        const std::string problem = configLoadProblemText(result);
        EXPECT_NE(problem.find(reg::registryErrorText(c.error)), std::string::npos) << problem;
        EXPECT_NE(problem.find(reg::registryDatabasePath()), std::string::npos);
        EXPECT_TRUE(sameRecord(loaded.Config, defaultConfigRecord()));
        EXPECT_TRUE(loaded.unreadableAtStart);

        EXPECT_TRUE(SaveConfigOnExit(loaded)) << "nothing is tried, so nothing fails";
        EXPECT_EQ(readFile(reg::registryDatabasePath()), before);

        // Choosing a key sets userWantsSave, which lifts the block on saving. The trouble is still
        // there, so the same call that returned true above now tries to write and returns false.
        useChosenKey(loaded, makeKey(5), "/nowhere/keys.velk");
        EXPECT_FALSE(SaveConfigOnExit(loaded));
    }
    EXPECT_EQ(std::string(kConfigSaveErrorText),
              "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
              "Maybe disk full or file used by another application.");
}

// Once the other program lets go, the stored settings are all there, and a start
// that read them saves at exit as always.
TEST_F(ConfigTest, SettingsOutliveABusyStart)
{
    ConfigRecord stored = recordNaming(5, "/nowhere/keys.velk");
    stored.KeyIdCounter = 42;
    ASSERT_TRUE(WriteConfigRecord(stored));
    SettingsState loaded;
    {
        // The database is held only until the closing brace; the load after it meets a free one.
        DatabaseHolder other;
        EXPECT_EQ(LoadConfig(loaded).outcome, ConfigLoadOutcome::Unreadable);
        EXPECT_TRUE(SaveConfigOnExit(loaded));
    }
    // Loads into the same state on purpose: a successful load must replace the defaults and clear
    // unreadableAtStart, or the save at exit would go on being skipped.
    EXPECT_EQ(LoadConfig(loaded).outcome, ConfigLoadOutcome::Loaded);
    EXPECT_TRUE(sameRecord(loaded.Config, stored));
    EXPECT_FALSE(loaded.unreadableAtStart);
    loaded.Config.FilesEncrypted = 3;
    EXPECT_TRUE(SaveConfigOnExit(loaded));
    // A fresh state shows that the 3 came from the database and not from memory.
    SettingsState again;
    LoadConfig(again);
    EXPECT_EQ(again.Config.FilesEncrypted, 3u);
}

// A database the user may read but not write still gives the stored settings;
// saving them then fails instead of pretending success.
TEST_F(ConfigTest, AReadOnlyDatabaseIsReadAndItsSaveFails)
{
    ConfigRecord stored = recordNaming(5, "/nowhere/keys.velk");
    stored.KeyIdCounter = 42;
    ASSERT_TRUE(WriteConfigRecord(stored));
    const std::string path = reg::registryDatabasePath();
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Root ignores permission bits, so mode 0444 refuses a write only to an ordinary user. The
    // files are therefore handed over and the check runs without privileges.
    giveToUnprivileged(path, false);
    const std::string folder = path.substr(0, path.rfind('/'));
    giveToUnprivileged(folder, true);
    // The other user needs search permission on this folder to reach the database below it.
    ASSERT_EQ(chmod(std::getenv("XDG_CONFIG_HOME"), 0755), 0);

    EXPECT_TRUE(runUnprivileged([&] {
        SettingsState loaded;
        const bool read = LoadConfig(loaded).outcome == ConfigLoadOutcome::Loaded
                          && sameRecord(loaded.Config, stored) && !loaded.unreadableAtStart;
        const bool refused = !SaveConfig(loaded);
        return read && refused;
    }));
}

TEST_F(ConfigTest, AnUnwritableRegistryFailsTheSave)
{
    // A regular file stands where the config folder should be, so nothing can be created below it.
    // This stops root as well, which permission bits would not.
    const std::string blocker = makeTempFolder("blocked") + "file";
    writeFile(blocker, "not a folder");
    m_configHome.set(blocker);
    SettingsState state;
    EXPECT_FALSE(SaveConfig(state));
}

// The chosen key becomes the key in use and the record's current key, in memory.
TEST_F(ConfigTest, UsingAChosenKeyFillsTheCurrentKeyAndTheRecord)
{
    KeyRecord chosen = makeKey(0x22, 1, "chosen");
    chosen.Algorithm = 0;
    SettingsState state;
    // Loading first fills the record with the defaults, so the check that DefaultKeysPath stays
    // has a known value to compare with.
    ASSERT_EQ(LoadConfig(state).outcome, ConfigLoadOutcome::FirstStart);
    // The path goes into the record as given, with its tilde unexpanded.
    useChosenKey(state, chosen, "~/other.velk");
    EXPECT_EQ(std::memcmp(&state.CurrentKey, &chosen, sizeof chosen), 0);
    EXPECT_TRUE(state.CurrentKeyValid);
    EXPECT_EQ(state.Config.CurrentKeyId, 0x22u);
    EXPECT_EQ(state.Config.CurrentAlgorithm, 0);
    EXPECT_STREQ(state.Config.CurrentKeysPath, "~/other.velk");
    EXPECT_STREQ(state.Config.DefaultKeysPath, "~/keys.velk") << "the default file stays";
    EXPECT_TRUE(state.userWantsSave) << "a chosen key is worth saving";
}

TEST(ConfigRecordLayout, PathFieldsHoldAtMost255Bytes)
{
    // The limit is inclusive: 255 bytes fit, and one more is refused rather than cut short.
    EXPECT_TRUE(fitsPathField(std::string(255, 'p')));
    EXPECT_FALSE(fitsPathField(std::string(256, 'p')));
}
