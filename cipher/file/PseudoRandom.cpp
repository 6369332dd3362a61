#include "PseudoRandom.h"

#include <cstdlib>
#include <ctime>

namespace velk {

void seedPseudoRandom()
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

unsigned nextPseudoRandom()
{
    // glibc's rand reaches 2^31 - 1; the format's arithmetic expects 15 bits.
    return static_cast<unsigned>(std::rand()) & 0x7FFFu;
}

std::uint8_t nextPseudoRandomByte()
{
    return static_cast<std::uint8_t>(nextPseudoRandom() * 256u / 32768u);
}

} // namespace velk
