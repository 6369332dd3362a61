// DllRegisterServer / DllUnregisterServer through the registry stand-in, and velk-shell
// as the registration tool.
#include "LoadedModule.h"
#include "tests/platform/registry/RegistryFixture.h"

#include "platform/com/ElfResource.h"
#include "platform/com/ShellExtInterfaces.h"
#include "platform/com/TypeLib.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::com;
using namespace velk::shellext;
using velk::test::LoadedModule;

namespace {

// Also the complete export when no class is registered, which is how the damaged-module test
// recognises that nothing was written.
const std::string kHeader = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT]\n\n";
const std::string kLibId = "{6F2B8D41-0E97-4C35-B1A8-93D57C2E40F6}";

// One key as the export prints it: the key line, its values and an empty line. Without values,
// section("TypeLib") gives the bracketed line followed by the empty one, which also describes a
// key that merely has subkeys.
std::string section(const std::string& key, const std::string& values = "")
{
    return "[HKEY_CLASSES_ROOT\\" + key + "]\n" + values + "\n";
}

// Expected texts are compared as one string, so the order of sections and values must match the
// export exactly. "@" is the key's default value. The path is inserted without escaping, so it
// must not contain a quote or a backslash.
std::string classEntries(const char* clsid, const char* description, const char* progId,
                         const std::string& path)
{
    const std::string key = std::string("CLSID\\") + clsid;
    return section(key, "@=\"" + std::string(description) + "\"\n")
           + section(key + "\\InprocServer32",
                     "@=\"" + path + "\"\n\"ThreadingModel\"=\"Apartment\"\n")
           + section(key + "\\ProgID", "@=\"" + std::string(progId) + "\"\n")
           + section(key + "\\Typelib", "@=\"" + kLibId + "\"\n")
           + section(key + "\\Version", "@=\"1.0\"\n");
}

std::string interfaceEntries(const char* iid, const char* name)
{
    const std::string key = std::string("Interface\\") + iid;
    const std::string proxy = "@=\"{00020424-0000-0000-C000-000000000046}\"\n";
    return section(key, "@=\"" + std::string(name) + "\"\n")
           + section(key + "\\ProxyStubClsid", proxy) + section(key + "\\ProxyStubClsid32", proxy)
           + section(key + "\\TypeLib", "@=\"" + kLibId + "\"\n\"Version\"=\"1.0\"\n");
}

// What stays after unregistration: the type library and its two interfaces.
std::string typeLibEntries(const std::string& path)
{
    // Keeps the trailing slash: "/t/VelkMenu.so" gives "/t/", and HELPDIR is expected in that
    // form.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    const std::string lib = "TypeLib\\" + kLibId + "\\1.0";
    return section("Interface")
           + interfaceEntries("{2A7F60D9-B8E1-4F53-9C24-E5D18A46B07C}", "IVELKDecryptShellExt")
           + interfaceEntries("{9E4C1B73-52AF-4D08-A6E9-0C3F8B21D7A5}", "IVELKCryptShellExt")
           + section("TypeLib") + section("TypeLib\\" + kLibId)
           + section(lib, "@=\"VELK Library\"\n") + section(lib + "\\409")
           + section(lib + "\\409\\win32", "@=\"" + path + "\"\n")
           + section(lib + "\\FLAGS", "@=\"0\"\n")
           + section(lib + "\\HELPDIR", "@=\"" + folder + "\"\n");
}

// The sections follow the alphabetical order of the keys: CLSID, Interface, TypeLib, VELK_CMenu,
// and within CLSID the id starting with 5D before the one starting with C3. An entry that is
// missing, extra or misplaced makes the comparison fail.
std::string fullRegistration(const std::string& path)
{
    return kHeader + section("CLSID")
           + classEntries("{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35}", "VELKCryptShellExt",
                          "VELK_CMenu.VELKCryptShellExt", path)
           + classEntries("{C3A95E18-47D2-4B0E-8F64-71E2D09B5A4C}", "VELKDecryptShellExt",
                          "VELK_CMenu.VELKDecryptShellExt", path)
           + typeLibEntries(path)
           + section("VELK_CMenu.VELKCryptShellExt", "@=\"VELKCryptShellExt\"\n")
           + section("VELK_CMenu.VELKCryptShellExt\\CLSID",
                     "@=\"{5D1E7A20-8C3B-4F61-9E07-2B4C6A9F1D35}\"\n")
           + section("VELK_CMenu.VELKDecryptShellExt", "@=\"VELKDecryptShellExt\"\n")
           + section("VELK_CMenu.VELKDecryptShellExt\\CLSID",
                     "@=\"{C3A95E18-47D2-4B0E-8F64-71E2D09B5A4C}\"\n");
}

std::string classesRoot()
{
    return velk::reg::exportRegistry("HKEY_CLASSES_ROOT");
}

} // namespace

class ShellExtRegistrationTest : public RegistryTest {};

// Linux keeps no short names, so the path with its space is what gets recorded.
TEST_F(ShellExtRegistrationTest, RegistersEveryEntryAndTwiceTheSame)
{
    const std::string path =
        velk::test::copyModuleTo(velk::test::makeTempFolder("reg") + "Program Files/VELK");
    LoadedModule module(path);
    ASSERT_TRUE(module.loaded());
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    EXPECT_EQ(classesRoot(), fullRegistration(path));
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    EXPECT_EQ(classesRoot(), fullRegistration(path));
}

TEST_F(ShellExtRegistrationTest, UnregisterLeavesTypeLibAndInterfaceEntries)
{
    const std::string path = velk::test::copyModuleTo(velk::test::makeTempFolder("unreg"));
    LoadedModule module(path);
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    EXPECT_EQ(module.DllUnregisterServer(), S_OK);
    // The class keys and the program ids are gone, while the now empty CLSID key remains. The
    // second call finds no class entries to remove and still has to succeed.
    EXPECT_EQ(classesRoot(), kHeader + section("CLSID") + typeLibEntries(path));
    EXPECT_EQ(module.DllUnregisterServer(), S_OK);
}

// A module loaded by a relative path records the file it was loaded from, even when
// the working folder has moved to one holding another module of the same name.
TEST_F(ShellExtRegistrationTest, ModuleLoadedByARelativePathRegistersItsOwnFile)
{
    const std::string folder = velk::test::makeTempFolder("relative");
    const std::string path = velk::test::copyModuleTo(folder);
    // This folder holds a module of the same name. If the relative path were resolved only at
    // registration, that file would be found and recorded without any error.
    const std::string other = velk::test::copyModuleTo(velk::test::makeTempFolder("elsewhere"));
    const std::string name = path.substr(path.rfind('/') + 1);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);

    ASSERT_EQ(chdir(folder.c_str()), 0);
    // The "./" matters: a name without a slash would make dlopen search the library folders and
    // not the working folder.
    LoadedModule module("./" + name);
    // The results of the move and of the registration are only stored at first. An ASSERT at this
    // point would leave the test with the working folder changed for the tests that follow; they
    // are checked after the return to the previous folder.
    const int moved = chdir(other.substr(0, other.rfind('/')).c_str());
    const HRESULT hr = module.loaded() ? module.DllRegisterServer() : E_FAIL;
    ASSERT_EQ(chdir(previous), 0);
    ASSERT_EQ(moved, 0);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(classesRoot(), fullRegistration(path));
}

// A module whose library resource is damaged registers nothing and says why; its
// unregistration removes nothing either.
TEST_F(ShellExtRegistrationTest, ModuleWithADamagedLibraryRegistersNothing)
{
    const std::string good = velk::test::copyModuleTo(velk::test::makeTempFolder("good"));
    const std::string bad = velk::test::copyModuleTo(velk::test::makeTempFolder("bad"));
    std::string bytes = velk::test::readFile(bad);
    std::size_t offset = 0, length = 0;
    ASSERT_TRUE(findElfSection(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                               VELK_TYPELIB_RESOURCE_SECTION, &offset, &length));
    // Only one byte inside the located section changes and the length stays the same, so the file
    // still loads as a module and the damage surfaces only when the library is read. It must be
    // written back before the load below.
    bytes[offset] = 'X';
    velk::test::writeFile(bad, bytes);

    LoadedModule damaged(bad);
    ASSERT_TRUE(damaged.loaded());
    EXPECT_TRUE(FAILED(damaged.DllRegisterServer()));
    EXPECT_EQ(classesRoot(), kHeader);

    LoadedModule module(good);
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    // Both copies use the same class ids, so an unregistration that did its work would delete the
    // entries of the good module. It reports success all the same, and the full registration must
    // still be there.
    EXPECT_EQ(damaged.DllUnregisterServer(), S_OK);
    EXPECT_EQ(classesRoot(), fullRegistration(good));
}

// The own interface's GetTypeInfo answers from the registered library.
TEST_F(ShellExtRegistrationTest, OwnInterfaceTypeInfoComesFromTheRegisteredLibrary)
{
    LoadedModule module(VELK_MENU_MODULE);
    void* object = nullptr;
    ASSERT_EQ(module.DllGetClassObject(CLSID_VELKCryptShellExt, IID_IClassFactory, &object), S_OK);
    auto* factory = static_cast<IClassFactory*>(object);
    // The variable is reused for the new object, which works only because the factory pointer was
    // taken out of it first.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IVELKCryptShellExt, &object), S_OK);
    auto* own = static_cast<IDispatch*>(object);

    ITypeInfo* info = nullptr;
    // Nothing is registered yet, so the lookup fails. The same object succeeds after the
    // registration, which shows that the failure is not remembered and that the library is looked
    // up again.
    EXPECT_EQ(own->GetTypeInfo(0, 0x409, &info), TYPE_E_LIBNOTREGISTERED);
    ASSERT_EQ(module.DllRegisterServer(), S_OK);
    ASSERT_EQ(own->GetTypeInfo(0, 0x409, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_TRUE(attr->guid == IID_IVELKCryptShellExt);
    // The attributes belong to the type info and must be given back through it before it is
    // released itself.
    info->ReleaseTypeAttr(attr);
    info->Release();
    EXPECT_EQ(own->GetTypeInfo(1, 0x409, &info), DISP_E_BADINDEX);
    own->Release();
    factory->Release();
}

TEST_F(ShellExtRegistrationTest, VelkShellCallsTheExportsAndReportsTheResult)
{
    // The folder name contains a space, so the shell commands below put the path in single quotes.
    const std::string path = velk::test::copyModuleTo(velk::test::makeTempFolder("cli") + "a b");
    struct Case {
        std::string args;
        int exitCode;
        std::string outputPart;
    };
    // The cases run in order on one registry: the second undoes the first, and the rest must
    // change nothing. The final comparison after the loop depends on that. The expected exit code
    // is 0 for success, 1 for a module that cannot be loaded and 2 for wrong usage.
    const Case cases[] = {
        {"--register '" + path + "'", 0, "0x00000000"},
        {"--unregister '" + path + "'", 0, "0x00000000"},
        {"--register /nonexistent/VelkMenu.so", 1, "cannot load"},
        {"--register " VELK_SHELL, 1, "cannot load"},
        {"--help", 0, "--register MODULE"},
        {"", 2, "usage:"},
        {"--register", 2, "usage:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        // The error stream is merged into the output, because the tool's messages may appear on
        // either stream and popen reads only the standard one.
        FILE* pipe = popen((std::string("'") + VELK_SHELL + "' " + c.args + " 2>&1").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[512];
        // Everything is read before pclose, since a tool that fills the pipe would otherwise not
        // be able to finish.
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = pclose(pipe);
        // A tool ended by a signal has no exit code; -1 matches none of the expected values, so a
        // crash fails the case.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exitCode);
        EXPECT_NE(output.find(c.outputPart), std::string::npos) << output;
    }
    // Read in this process although the tool ran as another one, so this also shows that its
    // registry changes outlive it.
    EXPECT_EQ(classesRoot(), kHeader + section("CLSID") + typeLibEntries(path));
}
