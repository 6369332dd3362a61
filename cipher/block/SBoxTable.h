#pragma once

#include <array>
#include <cstdint>

namespace velk {

/// The eight DES S-boxes as one 8 x 64-byte table: box j (1 to 8) occupies bytes
/// 64*(j-1) to 64*j - 1, row-major (entry = byte 16*row + column of the box).
/// Every faster formulation of the cipher derives its own tables or circuits from
/// this one, so a change here reaches every code path.
using SBoxTable = std::array<std::uint8_t, 512>;

/// VELK's S-boxes: FIPS 46 except S1 row 0, where column 0 is 15 and column 5 is
/// 14 (the published 14 and 15 swapped). Every encrypted file depends on these two
/// values; they never change.
const SBoxTable& velkSBoxes();

/// The S-boxes exactly as published in FIPS 46, for checking the cipher against
/// published known-answer vectors.
const SBoxTable& publishedSBoxes();

} // namespace velk
