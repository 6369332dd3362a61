#include "config/Config.h"
#include "keys/KeysFile.h"
#include "platform/registry/Registry.h"
#include "tests/keys/store/KeysFileFixtures.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>
#include <cstring>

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
    struct Case {
        const char* label;
        std::uint32_t id;
        std::string path;
        std::string message;
    } cases[] = {
        {"missing file", 5, folder + "absent", ""},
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
