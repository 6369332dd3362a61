#pragma once

#include "VelfFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/secure/SecureObject.h"

typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace velk {

/// The check value of one `.velf` file (layout in VelfFormat.h): HMAC-SHA-256 under
/// a key derived with HKDF-SHA-256 from the file key and the file's salt, both from
/// OpenSSL's libcrypto. The cipher blocks are added in file order, then finish()
/// adds the header and filler and gives the tag. Not for use from two threads at
/// once (CipherTextTag orders the workers).
class CheckValue {
public:
    /// For a key of `algorithm` (0 DES, else Triple DES) with `keyBytes`, and `salt`.
    CheckValue(std::uint32_t algorithm, const std::uint8_t keyBytes[24],
               const std::uint8_t salt[velf::kCheckSaltSize]);
    ~CheckValue();
    CheckValue(const CheckValue&) = delete;
    CheckValue& operator=(const CheckValue&) = delete;

    /// False when libcrypto could not set up the MAC: nothing may then be written
    /// or accepted.
    bool ready() const { return m_ready; }
    /// Adds the next `size` bytes of cipher blocks.
    void addCipherBlocks(const std::uint8_t* data, std::size_t size);
    /// Adds the file's first 6 + N bytes (`headerAndFiller`, N from its header)
    /// without the tag and puts the tag into `tag`; false on a libcrypto failure.
    bool finish(const std::uint8_t* headerAndFiller, std::uint8_t tag[velf::kCheckTagSize]);
    /// Starts again from no cipher block.
    bool restart();

private:
    SecureObject<std::array<std::uint8_t, 32>> m_macKey;
    EVP_MAC_CTX* m_context = nullptr;
    bool m_ready = false;
};

/// Whether the filler of a file (`headerAndFiller`, its first 6 + N bytes) holds
/// VELK's check marker.
bool hasCheckMarker(const std::uint8_t* headerAndFiller);

/// Compares two tags in time independent of where they differ.
bool tagsEqual(const std::uint8_t* a, const std::uint8_t* b);

} // namespace velk
