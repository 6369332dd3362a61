/*
 * Locates the menu module relative to the program's folder and performs the per-user setup. Setup
 * registers the module first and writes the extension's class only if that succeeded, so a failed
 * registration leaves the mapping untouched.
 */
#include "HostSetup.h"

#include "ModuleRegistration.h"

#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"

#include <cstdio>
#include <filesystem>

namespace velk::shellhost {

std::string findInstalledModule()
{
    namespace fs = std::filesystem;
    const fs::path folder = programFolder();
    std::error_code ec;
    // The installed location is tried before the build tree. The error code overloads keep a
    // missing or unreadable path from throwing.
    for (const fs::path& candidate : {folder / ".." / VELK_MODULE_INSTALL_DIR / "VelkMenu.so", folder / "../ShellExt/VelkMenu.so"})
        if (fs::is_regular_file(candidate, ec))
            return fs::weakly_canonical(candidate, ec).string();
    return {};
}

int runSetup(const std::string& modulePath)
{
    if (modulePath.empty()) {
        std::fputs("velk-shell: VelkMenu.so was not found beside velk-shell "
                   "(../" VELK_MODULE_INSTALL_DIR "/ or ../ShellExt/)\n",
                   stderr);
        return 1;
    }
    // The registration's own exit code is passed on unchanged.
    if (const int result = runModuleRegistration(modulePath, true); result != 0)
        return result;
    using namespace velk::reg;
    HKEY key = nullptr;
    LONG written = RegCreateKeyEx(HKEY_CLASSES_ROOT, kEncryptedExtensionKey, &key);
    if (written == ERROR_SUCCESS) {
        const std::string value = kEncryptedFileClass;
        // The size counts the terminating zero, as REG_SZ data does: "VELK" is written as 5 bytes.
        written = RegSetValueEx(key, "", REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
        RegCloseKey(key);
    }
    if (written != ERROR_SUCCESS) {
        std::fprintf(stderr, "velk-shell: cannot map %s to the class %s in %s (error %d)\n",
                     kEncryptedExtensionKey, kEncryptedFileClass, registryDatabasePath().c_str(),
                     static_cast<int>(written));
        return 1;
    }
    std::printf("%s files are of the class %s\n", kEncryptedExtensionKey, kEncryptedFileClass);
    return 0;
}

} // namespace velk::shellhost
