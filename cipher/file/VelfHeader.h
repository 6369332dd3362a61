#pragma once

#include "VelfFormat.h"

#include <cstddef>
#include <cstdint>

namespace velk {

class InputFile;

/// The header and filler of an encrypted file, as read and checked by
/// readVelfHeader().
struct VelfHeader {
    std::uint8_t bytes[velf::kHeaderSize + velf::kFillerMaximum] = {};
    std::size_t length = 0;        ///< 6 + N: where the cipher blocks start
    bool lastBlockPartial = false;
    std::uint64_t cipherBytes = 0; ///< length of the cipher blocks
    std::uint8_t checkVersion = 0; ///< of the check value in the filler; 0: none
};

/// Reads the header and filler from the start of `input` and refuses what no
/// encrypted file can be: no magic ("not an encrypted file"), shorter than 6 + N,
/// cipher blocks that are not whole, LastBlockPartial other than 0 or 1, or 1 with
/// no block, a check marker of an unknown version or too short a filler for it
/// ("damaged file"). False with the
/// failure recorded in the input's record (also on a read error); leaves the input at the first block.
bool readVelfHeader(InputFile& input, VelfHeader& header);

} // namespace velk
