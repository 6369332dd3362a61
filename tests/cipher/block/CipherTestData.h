/*
 * Supplies test input, either parsed from hex text or drawn from a seeded generator.
 */
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace velk::test {

inline std::vector<std::uint8_t> fromHex(std::string_view hex)
{
    // Setting 0x20 turns capitals into small letters: 'B' becomes 'b', which gives 98 - 97 + 10 =
    // 11.
    auto nibble = [](char c) {
        return static_cast<std::uint8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    };
    std::vector<std::uint8_t> bytes;
    // An odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return bytes;
}

/// Reproducible pseudo-random bytes, so a failure can be replayed.
class RandomBytes {
public:
    explicit RandomBytes(std::uint64_t seed) : m_engine(seed) {}
    // Each byte uses up one engine draw, so the sizes and order of earlier calls decide what a
    // later one returns.
    std::vector<std::uint8_t> next(std::size_t n)
    {
        std::vector<std::uint8_t> v(n);
        for (auto& b : v)
            b = static_cast<std::uint8_t>(m_engine());
        return v;
    }

private:
    std::mt19937_64 m_engine;
};

} // namespace velk::test
