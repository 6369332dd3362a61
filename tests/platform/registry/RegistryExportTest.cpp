/*
 * Compares the text that exportRegistry produces with exact .reg listings, and checks the error it
 * reports through its second argument when it returns nothing. The tests fill a fresh registry
 * through the fixture's setString or the Reg calls, then export a subtree, a root or everything.
 * The cycle test also edits the database file directly with runSql between the registry calls,
 * because it needs parent links that lead round in a circle.
 */
#include "DatabaseTroubles.h"
#include "RegistryFixture.h"

using namespace velk::reg;

TEST_F(RegistryTest, ExportWritesRegeditTextParentsFirst)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\VELK\\1.0", &key), ERROR_SUCCESS);
    std::string bytes;
    // Thirty bytes, 00 to 1d, are enough to make the hex text wrap: 21 bytes (00 to 14) fit before
    // the backslash and the other 9 go on the indented line.
    for (int i = 0; i < 30; ++i)
        bytes += static_cast<char>(i);
    ASSERT_EQ(RegSetValueEx(key, "Config", REG_BINARY, bytes.data(), 30), ERROR_SUCCESS);
    const char text[] = "a \"quoted\" C:\\path";
    ASSERT_EQ(RegSetValueEx(key, "", REG_SZ, text, sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    // A key without values must still get its section, or importing the text would lose it.
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\VELK\\Empty", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    setString(HKEY_CURRENT_USER, "Software\\VELK\\1.0\\Sub", "Name \"x\"", "");
    setString(HKEY_CURRENT_USER, "Software\\Other", "v", "not exported");

    LONG rc = ERROR_CANTOPEN;
    // The path is given in lower case with a trailing backslash, yet the headings must show the
    // full root name and the spelling the keys were created with. Sub comes before Empty because a
    // key's children follow it before its next sibling.
    EXPECT_EQ(exportRegistry("hkey_current_user\\software\\velk\\", &rc),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\VELK]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\VELK\\1.0]\n"
              "\"Config\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\n"
              "  15,16,17,18,19,1a,1b,1c,1d\n"
              "@=\"a \\\"quoted\\\" C:\\\\path\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\VELK\\1.0\\Sub]\n"
              "\"Name \\\"x\\\"\"=\"\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\VELK\\Empty]\n"
              "\n");
    EXPECT_EQ(rc, ERROR_SUCCESS);
}

TEST_F(RegistryTest, ExportOfRootsAndOfMissingKeys)
{
    setString(HKEY_CLASSES_ROOT, "CLSID", "", "c");
    setString(HKEY_CURRENT_USER, "U", "", "u");
    // Starts as an error, so ERROR_SUCCESS below can only have been written by the call.
    LONG rc = ERROR_CANTOPEN;
    const std::string all = exportRegistry("", &rc);
    EXPECT_EQ(rc, ERROR_SUCCESS);
    const auto classes = all.find("[HKEY_CLASSES_ROOT]\n");
    const auto user = all.find("[HKEY_CURRENT_USER]\n");
    ASSERT_NE(classes, std::string::npos);
    ASSERT_NE(user, std::string::npos);
    EXPECT_LT(classes, user);
    EXPECT_EQ(exportRegistry("HKCR", &rc), "Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_CLASSES_ROOT]\n\n"
                                           "[HKEY_CLASSES_ROOT\\CLSID]\n@=\"c\"\n\n");

    // A path that cannot name a key is malformed, not missing.
    const std::pair<std::string, LONG> cases[] = {
        {"HKEY_CURRENT_USER\\Nope", ERROR_FILE_NOT_FOUND},
        {"HKCU\\U\\" + std::string(255, 'n'), ERROR_FILE_NOT_FOUND},
        {"HKEY_LOCAL_MACHINE", ERROR_INVALID_PARAMETER},
        {"CLSID", ERROR_INVALID_PARAMETER},
        {"\\\\", ERROR_INVALID_PARAMETER},
        {"HKCU\\\\U", ERROR_INVALID_PARAMETER},
        {"HKCU\\U\\\\", ERROR_INVALID_PARAMETER},
        {"HKCU\\U\\" + std::string(256, 'n'), ERROR_INVALID_PARAMETER},
    };
    // A name of 255 characters is allowed and merely missing, while one of 256 is malformed. One
    // outer backslash is tolerated, but a doubled one leaves an empty name in the path.
    for (const auto& [path, expected] : cases) {
        rc = ERROR_SUCCESS;
        EXPECT_EQ(exportRegistry(path, &rc), "") << path;
        EXPECT_EQ(rc, expected) << path;
    }
}

// A quoted .reg string cannot hold a line break: such a string is written in
// regedit's hex(1) form (UTF-16LE with its terminating zero), so every line of the
// export stays a section, a value or a continuation.
TEST_F(RegistryTest, StringsWithLineBreaksAreExportedAsHex)
{
    setString(HKEY_CURRENT_USER, "K", "lf", "a\nb");
    // The two UTF-8 bytes c3 a9 are one character, U+00E9, so they come out as the single unit
    // e9,00.
    setString(HKEY_CURRENT_USER, "K", "crlf", "\r\n\xc3\xa9");
    EXPECT_EQ(exportRegistry("HKCU\\K"),
              "Windows Registry Editor Version 5.00\n\n"
              "[HKEY_CURRENT_USER\\K]\n"
              "\"lf\"=hex(1):61,00,0a,00,62,00,00,00\n"
              "\"crlf\"=hex(1):0d,00,0a,00,e9,00,00,00\n"
              "\n");
}

// Parents that lead round in a circle (a damaged database) would make an export or a
// tree deletion walk forever: both stop and call the database damaged, and the
// deletion removes nothing.
TEST_F(RegistryTest, ExportAndDeleteTreeStopAtACycleOfParents)
{
    struct Case {
        const char* what;
        const char* sql;
    };
    const Case cases[] = {
        {"the root below its own grandchild",
         "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = 'B') WHERE id = 2"},
        {"the other root below a key", "UPDATE keys SET parent = (SELECT id FROM keys WHERE name = 'B')"
                                       " WHERE id = 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder gives each case its own database, so the damage done by one does not
        // reach the next.
        setenv("XDG_CONFIG_HOME", velk::test::makeTempFolder("cycle").c_str(), 1);
        setString(HKEY_CURRENT_USER, "A\\B", "v", "kept");
        ASSERT_TRUE(velk::test::runSql(c.sql));

        for (const char* path : {"", "HKCU", "HKCU\\A"}) {
            LONG rc = ERROR_SUCCESS;
            EXPECT_EQ(exportRegistry(path, &rc), "") << path;
            EXPECT_EQ(rc, ERROR_BADDB) << path;
        }
        EXPECT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "A"), ERROR_BADDB);
        // The SQL changed only a root's row, not those of A and B, so this value would be gone
        // only if the deletion had removed something before it met the circle.
        EXPECT_EQ(getString(HKEY_CURRENT_USER, "A\\B", "v"), "kept");
    }
}
