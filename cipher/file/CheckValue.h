#pragma once

#include "VelfFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/secure/SecureObject.h"

typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace velk {

/// The check value of one `.velf` file (layout in VelfFormat.h), from OpenSSL's
/// libcrypto. Version 2: a key-check value and a Poly1305 tag under a one-time
/// key, both derived with HKDF-SHA-256 from the file key and the file's salt;
/// version 1 (still read): an HMAC-SHA-256 tag under a key derived the same way.
/// The cipher blocks are added in file order, then the header and filler finish
/// the tag. Not for use from two threads at once (CipherTextTag orders the
/// workers).
class CheckValue {
public:
    /// For a check value of `version` (kCheckVersion or kCheckVersionHmac) under a
    /// key of `algorithm` (0 DES, else Triple DES) with `keyBytes`, and `salt`.
    CheckValue(std::uint8_t version, std::uint32_t algorithm, const std::uint8_t keyBytes[24],
               const std::uint8_t salt[velf::kCheckSaltSize]);
    ~CheckValue();
    CheckValue(const CheckValue&) = delete;
    CheckValue& operator=(const CheckValue&) = delete;

    /// False when libcrypto could not set up the MAC (or the version is unknown):
    /// nothing may then be written or accepted.
    bool ready() const { return m_ready; }

    /// Version 2: puts this key's key-check value into the filler of
    /// `headerAndFiller`, for a file about to be written.
    void writeKeyCheck(std::uint8_t* headerAndFiller) const;
    /// Whether the key-check value stored in `headerAndFiller` is this key's,
    /// compared in constant time. Always true for version 1, which has none.
    bool keyCheckMatches(const std::uint8_t* headerAndFiller) const;

    /// Adds the next `size` bytes of cipher blocks.
    void addCipherBlocks(const std::uint8_t* data, std::size_t size);
    /// Adds the file's first 6 + N bytes (`headerAndFiller`, N from its header)
    /// without the tag and writes the tag into its place there; false on a
    /// libcrypto failure.
    bool finishInto(std::uint8_t* headerAndFiller);
    /// Likewise, but compares the tag with the one stored there (in constant
    /// time); false when it differs or libcrypto failed.
    bool finishAndCompare(const std::uint8_t* headerAndFiller);
    /// Starts again from no cipher block.
    bool restart();

private:
    bool finish(const std::uint8_t* headerAndFiller, std::uint8_t* tag);
    std::size_t tagOffset() const;
    std::size_t tagSize() const;

    std::uint8_t m_version;
    SecureObject<std::array<std::uint8_t, 32>> m_macKey;
    std::array<std::uint8_t, velf::kKeyCheckSize> m_keyCheck{};
    EVP_MAC_CTX* m_context = nullptr;
    bool m_ready = false;
};

/// Whether the filler of a file (`headerAndFiller`, its first 6 + N bytes) holds
/// VELK's check marker.
bool hasCheckMarker(const std::uint8_t* headerAndFiller);

/// The check value's version in `headerAndFiller`, which hasCheckMarker() accepts.
std::uint8_t checkVersion(const std::uint8_t* headerAndFiller);

} // namespace velk

namespace velk {

/// The check value version encryption writes: kCheckVersion. Tests and the
/// benchmarks set kCheckVersionHmac, or 0 for none (a file as another writer's
/// would be, whose filler is random); the programs never change it.
void setWrittenCheckVersion(std::uint8_t version);
std::uint8_t writtenCheckVersion();

} // namespace velk
