#pragma once

#include <cstddef>
#include <cstdint>

namespace velk {

/// Bytes nobody can predict, mixed into every new key so that a key never rests on
/// cursor positions and typed characters alone. Tests install a source of their
/// own (zeros leave the sampled material as it is) to check the sampling itself.
class KeyRandomSource {
public:
    virtual ~KeyRandomSource() = default;
    /// Fills `size` bytes.
    virtual void fill(std::uint8_t* bytes, std::size_t size) = 0;
};

/// Installs the source used from now on; null restores the system's generator
/// (getrandom).
void setKeyRandomSource(KeyRandomSource* source);

/// The source in use.
KeyRandomSource& keyRandomSource();

} // namespace velk
