#pragma once

#include <cstdint>

namespace velk {

/// The generator of the filler, the padding and the wipe's random patterns: the
/// standard library's rand, seeded with the time in seconds when a file's work
/// starts. None of these bytes protects anything; they only vary.

/// Seeds the generator with the current time.
void seedPseudoRandom();

/// One generator value in 0-32767.
unsigned nextPseudoRandom();

/// One generator value scaled to 0-255.
std::uint8_t nextPseudoRandomByte();

} // namespace velk
