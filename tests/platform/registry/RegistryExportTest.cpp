#include "RegistryFixture.h"

using namespace velk::reg;

TEST_F(RegistryTest, ExportWritesRegeditTextParentsFirst)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\VELK\\1.0", &key), ERROR_SUCCESS);
    std::string bytes;
    for (int i = 0; i < 30; ++i)
        bytes += static_cast<char>(i);
    ASSERT_EQ(RegSetValueEx(key, "Config", REG_BINARY, bytes.data(), 30), ERROR_SUCCESS);
    const char text[] = "a \"quoted\" C:\\path";
    ASSERT_EQ(RegSetValueEx(key, "", REG_SZ, text, sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\VELK\\Empty", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    setString(HKEY_CURRENT_USER, "Software\\VELK\\1.0\\Sub", "Name \"x\"", "");
    setString(HKEY_CURRENT_USER, "Software\\Other", "v", "not exported");

    bool ok = false;
    EXPECT_EQ(exportRegistry("hkey_current_user\\software\\velk\\", &ok),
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
    EXPECT_TRUE(ok);
}

TEST_F(RegistryTest, ExportOfRootsAndOfMissingKeys)
{
    setString(HKEY_CLASSES_ROOT, "CLSID", "", "c");
    setString(HKEY_CURRENT_USER, "U", "", "u");
    bool ok = false;
    const std::string all = exportRegistry("", &ok);
    EXPECT_TRUE(ok);
    const auto classes = all.find("[HKEY_CLASSES_ROOT]\n");
    const auto user = all.find("[HKEY_CURRENT_USER]\n");
    ASSERT_NE(classes, std::string::npos);
    ASSERT_NE(user, std::string::npos);
    EXPECT_LT(classes, user);
    EXPECT_EQ(exportRegistry("HKCR", &ok), "Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_CLASSES_ROOT]\n\n"
                                           "[HKEY_CLASSES_ROOT\\CLSID]\n@=\"c\"\n\n");

    for (const char* missing : {"HKEY_CURRENT_USER\\Nope", "HKEY_LOCAL_MACHINE", "CLSID", "\\\\"}) {
        ok = true;
        EXPECT_EQ(exportRegistry(missing, &ok), "") << missing;
        EXPECT_FALSE(ok) << missing;
    }
}
