#include "OwnActionFiles.h"

#include "ActionEntries.h"

#include "platform/files/ReplacingFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::integration {

bool replaceFile(const std::string& path, const std::string& bytes, mode_t mode,
                 std::string& error)
{
    std::error_code ignored; // a folder that cannot be made fails the write below
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // A file manager needs its mode (Dolphin runs executable menus only), whatever
    // mode the old file had.
    ReplacingFile file(path, {.mode = mode, .keepExistingMode = false, .followLink = false});
    if (file.create() && file.write(bytes.data(), bytes.size()) && file.commit())
        return true;
    error = "cannot write " + path + ": " + std::strerror(file.error());
    return false;
}

bool carriesMarker(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    for (int i = 0; i < 3 && std::getline(in, line); ++i)
        if (line.find(kMarker) != std::string::npos)
            return true;
    return false;
}

void removeOurFile(const std::string& path, std::vector<std::string>& errors)
{
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (!S_ISREG(info.st_mode) || !carriesMarker(path))
        return; // not ours: leave it
    if (::unlink(path.c_str()) != 0)
        errors.push_back("cannot remove " + path + ": " + std::strerror(errno));
}

} // namespace velk::integration
