#include "config/Config.h"
#include "keys/KeysFile.h"
#include "platform/registry/Registry.h"
#include "tests/keys/store/KeysFileFixtures.h"
#include "tests/platform/registry/DatabaseTroubles.h"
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

// Each test starts from an empty registry in its own config folder.
class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = std::getenv("XDG_CONFIG_HOME");
        setenv("XDG_CONFIG_HOME", makeTempFolder("config").c_str(), 1);
        ClearCurrentKey();
    }
    void TearDown() override { setenv("XDG_CONFIG_HOME", m_saved.c_str(), 1); }

    static void storeValue(const void* data, reg::DWORD size)
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", &key),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::RegSetValueEx(key, "Config", reg::REG_BINARY, data, size), reg::ERROR_SUCCESS);
        reg::RegCloseKey(key);
    }

    static ConfigRecord recordNaming(std::uint32_t id, const std::string& path)
    {
        ConfigRecord r = defaultConfigRecord();
        r.CurrentKeyId = id;
        r.CurrentAlgorithm = 0;
        setFieldText(r.CurrentKeysPath, sizeof r.CurrentKeysPath, path);
        return r;
    }

    ScriptedMessageBox m_boxes;
    RecordingCursor m_cursor;
    std::string m_saved;
};

bool sameRecord(const ConfigRecord& a, const ConfigRecord& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST_F(ConfigTest, FirstStartUsesTheDefaultsSilently)
{
    ConfigRecord r;
    std::memset(&r, 0x5A, sizeof r);
    LoadConfig(r);
    EXPECT_TRUE(sameRecord(r, defaultConfigRecord()));
    EXPECT_EQ(r.DefaultAlgorithm, 1);
    EXPECT_STREQ(r.DefaultKeysPath, "~/keys.velk");
    EXPECT_STREQ(r.CurrentKeysPath, "~/keys.velk");
    EXPECT_FALSE(CurrentKeyValid);
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ConfigTest, OnlyAValueOfExactly532BytesIsAccepted)
{
    for (std::size_t size : {0u, 531u, 533u}) {
        SCOPED_TRACE(size);
        m_boxes.shown.clear();
        std::string bytes(size, '\x11');
        storeValue(bytes.data(), static_cast<reg::DWORD>(bytes.size()));
        ConfigRecord r;
        LoadConfig(r);
        EXPECT_TRUE(sameRecord(r, defaultConfigRecord()));
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_EQ(m_boxes.shown[0].text,
                  "ERROR: Configuration file corrupted. Please re-save options from the OPTION MENU.");
        EXPECT_EQ(m_boxes.shown[0].caption, "VELK");
        EXPECT_EQ(m_boxes.shown[0].icon(), MB_ICONERROR);
        EXPECT_EQ(m_boxes.shown[0].owner, nullptr);
    }
}

TEST_F(ConfigTest, SaveThenLoadFindsTheCurrentKeyUnderTheHourglass)
{
    const std::string keys = makeTempFolder("keys") + "k.velk";
    writeFile(keys, keysFileBytes({makeKey(4, 0, "four"), makeKey(5, 1, "first five"),
                                   makeKey(5, 0, "second five")}));
    ConfigRecord saved = recordNaming(5, keys);
    saved.KeyIdCounter = 26;
    saved.FilesEncrypted = 3;
    SaveConfig(saved, nullptr);

    ConfigRecord loaded;
    LoadConfig(loaded);
    EXPECT_TRUE(sameRecord(loaded, saved));
    ASSERT_TRUE(CurrentKeyValid);
    EXPECT_EQ(CurrentKey.KeyId, 5u);
    EXPECT_EQ(fieldText(CurrentKey.Comment, sizeof CurrentKey.Comment), "first five");
    EXPECT_EQ(m_cursor.log, (std::vector<std::string>{"busy", "normal"}));
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(ConfigTest, KeyLookupOutcomes)
{
    const std::string folder = makeTempFolder("lookup");
    writeFile(folder + "three", "abc");
    writeFile(folder + "mismatch", keysFileBytes({makeKey(5)}, 1000));
    writeFile(folder + "other", keysFileBytes({makeKey(6)}));
    ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
    alarm(20); // a lookup that waits on the FIFO ends the test binary
    struct Case {
        const char* label;
        std::uint32_t id;
        std::string path;
        std::string message;
    } cases[] = {
        {"missing file", 5, folder + "absent", ""},
        {"a FIFO", 5, folder + "fifo", ""},
        {"key not in file", 5, folder + "other", ""},
        {"no path", 5, "", ""},
        {"three bytes", 5, folder + "three",
         "ERROR! KEYS FILE\n" + folder + "three\nCORRUPTED! UNABLE TO USE IT!"},
        {"length mismatch", 5, folder + "mismatch", "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        m_boxes.shown.clear();
        const ConfigRecord stored = recordNaming(c.id, c.path);
        SaveConfig(stored, nullptr);
        ConfigRecord loaded;
        LoadConfig(loaded);
        EXPECT_FALSE(CurrentKeyValid);
        EXPECT_TRUE(sameRecord(loaded, stored)) << "the record survives a key that cannot be had";
        if (c.message.empty()) {
            EXPECT_TRUE(m_boxes.shown.empty());
        } else {
            ASSERT_EQ(m_boxes.shown.size(), 1u);
            EXPECT_EQ(m_boxes.shown[0].text, c.message);
            EXPECT_EQ(m_boxes.shown[0].owner, nullptr);
        }
    }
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
        setenv("XDG_CONFIG_HOME", makeTempFolder("config").c_str(), 1);
        ConfigRecord stored = recordNaming(5, "/nowhere/keys.velk");
        stored.KeyIdCounter = 42;
        stored.FilesEncrypted = 7;
        storeValue(&stored, sizeof stored);
        m_boxes.shown.clear();
        const auto trouble = c.spoil();
        const std::string before = readFile(reg::registryDatabasePath());

        ConfigRecord loaded;
        LoadConfig(loaded);
        ASSERT_EQ(m_boxes.shown.size(), 1u);
        EXPECT_NE(m_boxes.shown[0].text.find(reg::registryErrorText(c.error)), std::string::npos)
            << m_boxes.shown[0].text;
        EXPECT_NE(m_boxes.shown[0].text.find(reg::registryDatabasePath()), std::string::npos);
        EXPECT_EQ(m_boxes.shown[0].icon(), MB_ICONERROR);
        EXPECT_TRUE(sameRecord(loaded, defaultConfigRecord()));
        EXPECT_TRUE(configUnreadableAtStart());

        SaveConfigOnExit(loaded, nullptr);
        EXPECT_EQ(m_boxes.shown.size(), 1u) << "nothing is tried, so nothing fails";
        EXPECT_EQ(readFile(reg::registryDatabasePath()), before);

        noteKeyChosen();
        SaveConfigOnExit(loaded, nullptr);
        ASSERT_EQ(m_boxes.shown.size(), 2u);
        EXPECT_EQ(m_boxes.shown[1].text,
                  "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
                  "Maybe disk full or file used by another application.");
    }
}

// Once the other program lets go, the stored settings are all there, and a start
// that read them saves at exit as always.
TEST_F(ConfigTest, SettingsOutliveABusyStart)
{
    ConfigRecord stored = recordNaming(5, "/nowhere/keys.velk");
    stored.KeyIdCounter = 42;
    SaveConfig(stored, nullptr);
    ConfigRecord loaded;
    {
        DatabaseHolder other;
        LoadConfig(loaded);
        SaveConfigOnExit(loaded, nullptr);
    }
    LoadConfig(loaded);
    EXPECT_TRUE(sameRecord(loaded, stored));
    EXPECT_FALSE(configUnreadableAtStart());
    loaded.FilesEncrypted = 3;
    SaveConfigOnExit(loaded, nullptr);
    ConfigRecord again;
    LoadConfig(again);
    EXPECT_EQ(again.FilesEncrypted, 3u);
}

// A database the user may read but not write still gives the stored settings;
// saving them then reports the save error instead of pretending success.
TEST_F(ConfigTest, AReadOnlyDatabaseIsReadAndItsSaveErrorShown)
{
    ConfigRecord stored = recordNaming(5, "/nowhere/keys.velk");
    stored.KeyIdCounter = 42;
    SaveConfig(stored, nullptr);
    const std::string path = reg::registryDatabasePath();
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    giveToUnprivileged(path, false);
    const std::string folder = path.substr(0, path.rfind('/'));
    giveToUnprivileged(folder, true);
    ASSERT_EQ(chmod(std::getenv("XDG_CONFIG_HOME"), 0755), 0);
    m_boxes.shown.clear();

    EXPECT_TRUE(runUnprivileged([&] {
        ConfigRecord loaded;
        LoadConfig(loaded);
        const bool read = sameRecord(loaded, stored) && m_boxes.shown.empty()
                          && !configUnreadableAtStart();
        const bool refused = !SaveConfig(loaded, nullptr) && m_boxes.shown.size() == 1
                             && m_boxes.shown[0].text.starts_with("ERROR: Unable to save configuration");
        return read && refused;
    }));
}

TEST_F(ConfigTest, AnUnwritableRegistryShowsTheSaveErrorToItsOwner)
{
    const std::string blocker = makeTempFolder("blocked") + "file";
    writeFile(blocker, "not a folder");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    QWidget* owner = reinterpret_cast<QWidget*>(0x1234);
    SaveConfig(defaultConfigRecord(), owner);
    ASSERT_EQ(m_boxes.shown.size(), 1u);
    EXPECT_EQ(m_boxes.shown[0].text,
              "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
              "Maybe disk full or file used by another application.");
    EXPECT_EQ(m_boxes.shown[0].owner, owner);
    EXPECT_EQ(m_boxes.shown[0].icon(), MB_ICONERROR);
}

TEST(ConfigRecordLayout, PathFieldsHoldAtMost255Bytes)
{
    EXPECT_TRUE(fitsPathField(std::string(255, 'p')));
    EXPECT_FALSE(fitsPathField(std::string(256, 'p')));
}
