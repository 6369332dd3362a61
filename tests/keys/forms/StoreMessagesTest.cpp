// The windows' side of the stores' outcomes: which message, owned by whom, and the
// hourglass while the current key is looked up. What the stores report is tested
// with them; here only what the programs show of it.
#include "keys/StoreMessages.h"

#include "config/Config.h"
#include "platform/registry/Registry.h"
#include "tests/keystore/KeysFileFixtures.h"
#include "tests/support/TestSession.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace velk::test {
namespace {

// Everything a test touches is replaced here: configuration goes to a temporary folder, and
// message boxes and cursor changes are recorded instead of shown, so the tests can compare texts,
// owners and order.
class StoreMessagesTest : public ::testing::Test {
protected:
    // Writes the record as raw bytes where the load under test looks for it. A size below
    // sizeof(ConfigRecord) stores only the leading bytes, which is how the cut-short case is made.
    // A failed ASSERT leaves only this helper, so the calling test runs on.
    static void storeRecord(const ConfigRecord& record, reg::DWORD size = sizeof(ConfigRecord))
    {
        reg::HKEY key = nullptr;
        ASSERT_EQ(reg::RegCreateKeyEx(reg::HKEY_CURRENT_USER, "SOFTWARE\\VELK\\1.0", &key),
                  reg::ERROR_SUCCESS);
        ASSERT_EQ(reg::RegSetValueEx(key, "Config", reg::REG_BINARY, &record, size),
                  reg::ERROR_SUCCESS);
        reg::RegCloseKey(key);
    }

    // Declared before the session because members are built in order: XDG_CONFIG_HOME must already
    // point at the temporary folder when the session is constructed.
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", makeTempFolder("config")};
    TestSession session;
    ScriptedMessageBox boxes;
    RecordingCursor cursor;
    // Not a real widget, only a recognisable address to compare with the recorded owner. It must
    // never be dereferenced.
    QWidget* const owner = reinterpret_cast<QWidget*>(0x1234);
};

TEST_F(StoreMessagesTest, KeysFileCorruptionIsShownOnlyForADamagedFile)
{
    EXPECT_TRUE(reportKeysFileCorruption(boxes, owner, KeysFileOutcome::TooShort, "/media/k.velk"));
    EXPECT_TRUE(reportKeysFileCorruption(boxes, owner, KeysFileOutcome::LengthMismatch, "/media/k.velk"));
    // A file that cannot be opened is not a damaged one: the call returns false and adds no box,
    // so three calls leave two.
    EXPECT_FALSE(reportKeysFileCorruption(boxes, owner, KeysFileOutcome::CannotOpen, "/media/k.velk"));
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, "ERROR! KEYS FILE\n/media/k.velk\nCORRUPTED! UNABLE TO USE IT!");
    EXPECT_EQ(boxes.shown[1].text, "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!");
    for (const auto& m : boxes.shown) {
        EXPECT_EQ(m.caption, "VELK");
        EXPECT_EQ(m.icon(), MB_ICONERROR);
        EXPECT_EQ(m.owner, owner);
    }
}

// Each load shows at most its one problem, to the owner given, and turns the
// cursor to the hourglass only while a named key is looked up.
TEST_F(StoreMessagesTest, LoadingShowsItsProblemAndTheHourglassAroundTheKeyLookup)
{
    const std::string folder = makeTempFolder("keys");
    writeFile(folder + "good.velk", keysFileBytes({makeKey(5, 1, "five")}));
    writeFile(folder + "short.velk", "abc");
    // Builds a record that differs from the defaults only in the current key's id and its keys
    // file.
    const auto naming = [](std::uint32_t id, const std::string& path) {
        ConfigRecord r = defaultConfigRecord();
        r.CurrentKeyId = id;
        setFieldText(r.CurrentKeysPath, sizeof r.CurrentKeysPath, path);
        return r;
    };
    struct Case {
        const char* label;
        std::function<void()> store;
        std::string message;
        bool hourglass;
    };
    // The hourglass depends on a lookup being started, not on its success: the damaged file still
    // gets it, while id 0 skips the lookup although good.velk is readable. The record of 531 bytes
    // is refused before any key is looked for.
    const Case cases[] = {
        {"first start", [] {}, "", false},
        {"a key found", [&] { storeRecord(naming(5, folder + "good.velk")); }, "", true},
        {"no key named", [&] { storeRecord(naming(0, folder + "good.velk")); }, "", false},
        {"a damaged keys file", [&] { storeRecord(naming(5, folder + "short.velk")); },
         "ERROR! KEYS FILE\n" + folder + "short.velk\nCORRUPTED! UNABLE TO USE IT!", true},
        {"a record cut short", [&] { storeRecord(defaultConfigRecord(), 531); },
         "ERROR: Configuration file corrupted. Please re-save options from the OPTION MENU.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case keeps the record stored by the previous one out of sight. It
        // has to be set before store() writes, and the logs are cleared after that so they hold
        // only what the load does.
        configHome.set(makeTempFolder("config"));
        c.store();
        boxes.shown.clear();
        cursor.log.clear();
        const ConfigLoadResult result = LoadConfigShowingProblems(session, owner);
        const std::vector<std::string> hourglass{"busy", "normal"};
        // Comparing the whole log also catches a second hourglass or a reversed order, which the
        // final busy flag alone would miss.
        EXPECT_EQ(cursor.log, c.hourglass ? hourglass : std::vector<std::string>());
        EXPECT_FALSE(cursor.busy);
        // The session is shared by all cases, so a flag left set by an earlier successful lookup
        // would show up here.
        EXPECT_EQ(session.CurrentKeyValid, result.keyLookup == KeysFileOutcome::Found);
        if (c.message.empty()) {
            EXPECT_TRUE(boxes.shown.empty());
            continue;
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.message);
        EXPECT_EQ(boxes.shown[0].caption, "VELK");
        EXPECT_EQ(boxes.shown[0].icon(), MB_ICONERROR);
        EXPECT_EQ(boxes.shown[0].owner, owner);
    }
}

TEST_F(StoreMessagesTest, AFailedSaveShowsTheSaveErrorToItsOwner)
{
    // A regular file stands where the configuration folder should be, so nothing can be created
    // beneath it. Unlike removed permissions, this also stops a test run as root.
    const std::string blocker = makeTempFolder("blocked") + "file";
    writeFile(blocker, "not a folder");
    configHome.set(blocker);
    EXPECT_FALSE(SaveConfigShowingError(session, owner));
    // The save on exit is judged by its message alone; it accounts for the second of the two
    // boxes.
    SaveConfigOnExitShowingError(session, owner);
    ASSERT_EQ(boxes.shown.size(), 2u);
    for (const auto& m : boxes.shown) {
        EXPECT_EQ(m.text,
                  "ERROR: Unable to save configuration to configuration file. (Current Key ID lost.)\n"
                  "Maybe disk full or file used by another application.");
        EXPECT_EQ(m.caption, "VELK");
        EXPECT_EQ(m.owner, owner);
        EXPECT_EQ(m.icon(), MB_ICONERROR);
    }

    configHome.set(makeTempFolder("config"));
    EXPECT_TRUE(SaveConfigShowingError(session, owner));
    EXPECT_EQ(boxes.shown.size(), 2u) << "a save that worked says nothing";
}

} // namespace
} // namespace velk::test
