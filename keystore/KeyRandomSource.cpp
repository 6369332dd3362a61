/*
 * Keeps one process-wide pointer to the generator in use, which starts at the system's.
 */
#include "KeyRandomSource.h"

#include "platform/secure/SystemRandom.h"

namespace velk {
namespace {

class SystemKeyRandom final : public KeyRandomSource {
public:
    void fill(std::uint8_t* bytes, std::size_t size) override { fillSystemRandom(bytes, size); }
};

SystemKeyRandom g_systemRandom;
KeyRandomSource* g_source = &g_systemRandom;

} // namespace

void setKeyRandomSource(KeyRandomSource* source)
{
    // Only the pointer is kept: the caller's source must outlive its use.
    g_source = source ? source : &g_systemRandom;
}

KeyRandomSource& keyRandomSource() { return *g_source; }

} // namespace velk
