/*
 * Lists the test folder in sorted order, for comparison with literal lists, and makes repeatable
 * bytes from a size and a seed.
 */
#include "EngineFixture.h"

#include <algorithm>
#include <filesystem>

namespace velk::test {

std::vector<std::string> EngineTest::folderContents() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string sampleBytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of this generator repeat after short periods, so the top byte is used.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

} // namespace velk::test
