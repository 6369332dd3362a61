#pragma once

#include "platform/secure/SecurePages.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velk {

/// A block cipher keyed once: the key schedule is computed in the constructor and
/// wiped by clear() and on destruction. Runs of consecutive 8-byte blocks are
/// processed each on its own (ECB); `in` and `out` may be the same buffer, and
/// neither needs any alignment.
class BlockCipher {
public:
    virtual ~BlockCipher() = default;

    /// Ciphers made with new keep their round keys in locked pages that core dumps
    /// leave out (blocks there are aligned to at least 64 bytes).
    static void* operator new(std::size_t size) { return allocateSecure(size); }
    static void operator delete(void* object, std::size_t size) noexcept
    {
        releaseSecure(object, size);
    }

    /// Encrypts `blocks` 8-byte blocks from `in` into `out`.
    virtual void encryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks) const = 0;
    /// Decrypts `blocks` 8-byte blocks from `in` into `out`.
    virtual void decryptBlocks(const std::uint8_t* in, std::uint8_t* out,
                               std::size_t blocks) const = 0;
    /// Wipes the round keys; the object must not be used afterwards.
    virtual void clear() = 0;
};

/// The cipher for a key record's algorithm: 0 is DES under keyBytes 0-7, any other
/// value Triple DES under K1 = 0-7, K2 = 8-15, K3 = 16-23. VELK's own S-boxes.
std::unique_ptr<BlockCipher> makeBlockCipher(std::uint32_t algorithm,
                                             const std::uint8_t keyBytes[24]);

} // namespace velk
