#include "OutputPaths.h"

#include "VelfFormat.h"
#include "platform/paths/Utf8Sequence.h"

#include <sys/stat.h>
#include <vector>

namespace velk {
namespace {

// Length of the UTF-8 character starting at `at`: 2 to 4 for a well-formed
// sequence (no overlong form, surrogate or value above U+10FFFF), else 1, so
// that every byte of a malformed name counts as a character of its own.
std::size_t characterLength(const std::string& text, std::size_t at)
{
    const std::size_t length = utf8SequenceLength(text, at);
    return length == 0 ? 1 : length;
}

// Length of `text` without its last `count` characters; npos when it has fewer.
std::size_t lengthWithoutLastCharacters(const std::string& text, std::size_t count)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < text.size(); at += characterLength(text, at))
        starts.push_back(at);
    if (starts.size() < count)
        return std::string::npos;
    return count == 0 ? text.size() : starts[starts.size() - count];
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

std::string ViewTempPath(const std::string& path, const std::string& viewFolder)
{
    const std::string stripped = strippedName(fileNamePart(path));
    if (stripped.empty() || viewFolder.empty())
        return {};
    return viewFolder + stripped;
}

bool outputIsInput(const std::string& input, const std::string& output)
{
    struct stat in {};
    struct stat out {};
    return !output.empty() && ::stat(input.c_str(), &in) == 0 &&
           ::stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

} // namespace velk
