#include "VelfHeader.h"

#include "CheckValue.h"
#include "FileFailure.h"
#include "InputFile.h"

#include <cstring>

namespace velk {
namespace {

bool refuse(const InputFile& input, FileFailure::Reason reason)
{
    recordFileFailure(input.failure(), reason);
    return false;
}

// At least 6 of the marker's 8 bytes where it belongs: one of our files, even
// with a damaged marker or filler length. A random filler comes this close with
// odds of about 2^-43.
bool markerSighted(const InputFile& input)
{
    std::uint8_t probe[sizeof velf::kCheckMarker];
    if (input.readAt(probe, sizeof probe, velf::kFillerOffset) != static_cast<ssize_t>(sizeof probe))
        return false;
    std::size_t equal = 0;
    for (std::size_t i = 0; i < sizeof probe; ++i)
        equal += probe[i] == velf::kCheckMarker[i];
    return equal >= sizeof probe - 2;
}

} // namespace

bool readVelfHeader(InputFile& input, VelfHeader& header)
{
    using Reason = FileFailure::Reason;
    const ssize_t got = input.readFull(header.bytes, velf::kHeaderSize);
    if (got < 0)
        return false;
    if (got < static_cast<ssize_t>(sizeof velf::kMagic) ||
        std::memcmp(header.bytes + velf::kMagicOffset, velf::kMagic, sizeof velf::kMagic) != 0)
        return refuse(input, Reason::NotEncrypted);
    if (got < static_cast<ssize_t>(velf::kHeaderSize))
        return refuse(input, Reason::Damaged);
    const std::size_t fillerLength = header.bytes[velf::kFillerLengthOffset];
    const ssize_t filler = input.readFull(header.bytes + velf::kFillerOffset, fillerLength);
    if (filler < 0)
        return false;
    header.length = velf::kHeaderSize + fillerLength;
    const std::uint8_t partial = header.bytes[velf::kLastBlockPartialOffset];
    if (static_cast<std::size_t>(filler) < fillerLength || input.size() < header.length || partial > 1)
        return refuse(input, Reason::Damaged);
    header.lastBlockPartial = partial == 1;
    header.cipherBytes = input.size() - header.length;
    if (header.cipherBytes % velf::kBlockSize != 0 || (header.lastBlockPartial && header.cipherBytes == 0))
        return refuse(input, Reason::Damaged);
    // Where the marker stands is looked at whatever N says: a damaged N or marker
    // byte must not turn a file of ours into one without a check value.
    const bool marked = hasCheckMarker(header.bytes);
    if (!marked && !markerSighted(input))
        return true;
    const std::uint8_t version = marked ? checkVersion(header.bytes) : 0;
    if (version != velf::kCheckVersion && version != velf::kCheckVersionHmac)
        return refuse(input, Reason::Damaged);
    header.checkVersion = version;
    return true;
}

} // namespace velk
