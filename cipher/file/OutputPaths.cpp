#include "OutputPaths.h"

#include "VelfFormat.h"
#include "platform/paths/Paths.h"

namespace velk {
namespace {

// Length of `text` without its last `count` UTF-8 characters (a character being a
// lead byte with its continuation bytes); npos when it has fewer characters.
std::size_t lengthWithoutLastCharacters(const std::string& text, std::size_t count)
{
    std::size_t end = text.size();
    for (std::size_t removed = 0; removed < count; ++removed) {
        if (end == 0)
            return std::string::npos;
        --end;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    return end;
}

std::string fileNamePart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name without its last five characters; empty when nothing would remain.
std::string strippedName(const std::string& name)
{
    const std::size_t keep = lengthWithoutLastCharacters(name, velf::kExtensionLength);
    if (keep == std::string::npos || keep == 0)
        return {};
    return name.substr(0, keep);
}

} // namespace

std::string encryptedOutputPath(const std::string& path)
{
    return path + velf::kExtension;
}

std::string decryptedOutputPath(const std::string& path)
{
    const std::string name = fileNamePart(path);
    const std::string stripped = strippedName(name);
    if (stripped.empty())
        return {};
    return path.substr(0, path.size() - name.size()) + stripped;
}

std::string ViewTempPath(const std::string& path)
{
    const std::string stripped = strippedName(fileNamePart(path));
    if (stripped.empty())
        return {};
    const std::string folder = privateTempFolder();
    if (folder.empty())
        return {};
    return folder + velf::kViewCopyPrefix + stripped;
}

} // namespace velk
