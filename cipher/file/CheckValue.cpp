/*
 * Derives per-file secrets from the cipher key and the file's salt, then authenticates the file
 * with Poly1305 or HMAC-SHA-256, depending on the version. The constructor derives the keys and
 * starts the MAC, cipher blocks are fed in file order, and finish() closes with the header and
 * filler around the tag. Writing and checking share finish(), so both run over the same bytes in
 * the same order. A failed setup or update is kept in m_ready and makes every later finish fail.
 */
#include "CheckValue.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <atomic>
#include <cstring>

namespace velk {
namespace {

// Not const, because OSSL_PARAM_construct_utf8_string takes a plain char pointer; the size 0
// passed with it makes OpenSSL measure the string itself.
char g_sha256[] = "SHA256";

// HKDF-SHA-256(IKM = the key bytes the cipher uses, salt, info + algorithm byte):
// one label per derived value, so that none of them tells anything of another.
template <std::size_t N>
bool derive(const char (&label)[N], std::uint32_t algorithm, const std::uint8_t keyBytes[24],
            const std::uint8_t salt[velf::kCheckSaltSize], std::uint8_t* out, std::size_t size)
{
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return false;
    // The context holds its own reference to the algorithm, so the fetched object can be released
    // at once, before either outcome is looked at.
    EVP_KDF_CTX* context = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
    if (!context)
        return false;
    // The array literal's N counts the terminating zero, and the algorithm byte takes that place:
    // a label of 5 characters gives N = 6, five label bytes and one algorithm byte.
    std::uint8_t info[N];
    std::memcpy(info, label, N - 1);
    info[N - 1] = algorithm == 0 ? 0 : 1;
    // DES uses only the first 8 of the 24 key bytes, so whatever stands in the other 16 does not
    // change the derived values. Any algorithm other than 0 counts as Triple DES, here and in the
    // info byte.
    const std::size_t keySize = algorithm == 0 ? 8 : 24;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, g_sha256, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(keyBytes), keySize),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<std::uint8_t*>(salt),
                                          velf::kCheckSaltSize),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info, sizeof info),
        OSSL_PARAM_construct_end(),
    };
    const bool derived = EVP_KDF_derive(context, out, size, params) == 1;
    EVP_KDF_CTX_free(context);
    return derived;
}

// Gives the caller a context to free with EVP_MAC_CTX_free, or null when libcrypto lacks the MAC
// or cannot allocate. No key is set yet; restart() does that.
EVP_MAC_CTX* newMacContext(const char* name)
{
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, name, nullptr);
    if (!mac)
        return nullptr;
    EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    return context;
}

} // namespace

CheckValue::CheckValue(std::uint8_t version, std::uint32_t algorithm, const std::uint8_t keyBytes[24],
                       const std::uint8_t salt[velf::kCheckSaltSize])
    : m_version(version)
{
    // An unknown version matches neither branch and leaves m_context null, as a failed derivation
    // does, so m_ready ends up false.
    bool derived = false;
    if (version == velf::kCheckVersion) {
        derived = derive(velf::kKeyCheckInfo, algorithm, keyBytes, salt, m_keyCheck.data(), m_keyCheck.size()) &&
                  derive(velf::kPoly1305KeyInfo, algorithm, keyBytes, salt, m_macKey->data(),
                         velf::kPoly1305KeySize);
        m_context = derived ? newMacContext("POLY1305") : nullptr;
    } else if (version == velf::kCheckVersionHmac) {
        derived = derive(velf::kHmacKeyInfo, algorithm, keyBytes, salt, m_macKey->data(), velf::kHmacKeySize);
        m_context = derived ? newMacContext("HMAC") : nullptr;
    }
    m_ready = m_context && restart();
}

CheckValue::~CheckValue()
{
    // Frees the MAC's key schedule cleansed.
    EVP_MAC_CTX_free(m_context);
}

// Counted from the start of the filler, so callers add velf::kFillerOffset to reach the tag in the
// file's first bytes.
std::size_t CheckValue::tagOffset() const
{
    return m_version == velf::kCheckVersion ? velf::kCheckTagOffset : velf::kHmacTagOffset;
}

std::size_t CheckValue::tagSize() const
{
    return m_version == velf::kCheckVersion ? velf::kCheckTagSize : velf::kHmacTagSize;
}

void CheckValue::writeKeyCheck(std::uint8_t* headerAndFiller) const
{
    std::memcpy(headerAndFiller + velf::kFillerOffset + velf::kKeyCheckOffset, m_keyCheck.data(),
                m_keyCheck.size());
}

bool CheckValue::keyCheckMatches(const std::uint8_t* headerAndFiller) const
{
    if (m_version != velf::kCheckVersion)
        return true;
    return CRYPTO_memcmp(headerAndFiller + velf::kFillerOffset + velf::kKeyCheckOffset, m_keyCheck.data(),
                         m_keyCheck.size()) == 0;
}

bool CheckValue::restart()
{
    // The constructor calls this even when no context was made.
    if (!m_context)
        return false;
    // Passing the key again on each init drops whatever was absorbed before. Poly1305 needs no
    // parameters, while HMAC must be told its digest.
    if (m_version == velf::kCheckVersion)
        return EVP_MAC_init(m_context, m_macKey->data(), velf::kPoly1305KeySize, nullptr) == 1;
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, g_sha256, 0),
        OSSL_PARAM_construct_end(),
    };
    return EVP_MAC_init(m_context, m_macKey->data(), velf::kHmacKeySize, params) == 1;
}

void CheckValue::addCipherBlocks(const std::uint8_t* data, std::size_t size)
{
    // There is no return value here, so a failed update clears m_ready and the next finish()
    // reports it.
    if (m_ready && size > 0 && EVP_MAC_update(m_context, data, size) != 1)
        m_ready = false;
}

bool CheckValue::finish(const std::uint8_t* headerAndFiller, std::uint8_t* tag)
{
    // The filler length comes from the file, so it may be too small to hold a tag. The test length
    // >= tagEnd has to come before the updates: without it, length - tagEnd would wrap round to a
    // huge unsigned size.
    const std::size_t length = velf::kHeaderSize + headerAndFiller[velf::kFillerLengthOffset];
    const std::size_t tagAt = velf::kFillerOffset + tagOffset();
    const std::size_t tagEnd = tagAt + tagSize();
    std::size_t written = 0;
    // The tag's own bytes are skipped because they are not known yet when writing; the bytes on
    // both sides of it are covered.
    const bool finished = m_ready && length >= tagEnd &&
                          EVP_MAC_update(m_context, headerAndFiller, tagAt) == 1 &&
                          EVP_MAC_update(m_context, headerAndFiller + tagEnd, length - tagEnd) == 1 &&
                          EVP_MAC_final(m_context, tag, &written, tagSize()) == 1 && written == tagSize();
    // Runs after failure too, so the next file pass starts with no blocks absorbed. It must follow
    // the final call, whose state it discards, and it does not revive an object whose m_ready is
    // already false.
    m_ready = m_ready && restart();
    return finished;
}

bool CheckValue::finishInto(std::uint8_t* headerAndFiller)
{
    // Sized for the longer tag, HMAC's, so that it holds either version's. The local copy leaves
    // the caller's bytes untouched when finish() fails.
    std::uint8_t tag[velf::kHmacTagSize];
    if (!finish(headerAndFiller, tag))
        return false;
    std::memcpy(headerAndFiller + velf::kFillerOffset + tagOffset(), tag, tagSize());
    return true;
}

bool CheckValue::finishAndCompare(const std::uint8_t* headerAndFiller)
{
    std::uint8_t tag[velf::kHmacTagSize];
    return finish(headerAndFiller, tag) &&
           CRYPTO_memcmp(tag, headerAndFiller + velf::kFillerOffset + tagOffset(), tagSize()) == 0;
}

bool hasCheckMarker(const std::uint8_t* headerAndFiller)
{
    // The length is tested first, so a filler too short for a check value is refused without
    // looking for the marker.
    return headerAndFiller[velf::kFillerLengthOffset] >= velf::kCheckedFillerMinimum &&
           std::memcmp(headerAndFiller + velf::kFillerOffset, velf::kCheckMarker,
                       sizeof velf::kCheckMarker) == 0;
}

std::uint8_t checkVersion(const std::uint8_t* headerAndFiller)
{
    return headerAndFiller[velf::kFillerOffset + velf::kCheckVersionOffset];
}

} // namespace velk

namespace velk {
namespace {
// Atomic, so that one thread can set the version while another reads it without a lock.
std::atomic<std::uint8_t> g_writtenVersion{velf::kCheckVersion};
} // namespace

void setWrittenCheckVersion(std::uint8_t version) { g_writtenVersion = version; }
std::uint8_t writtenCheckVersion() { return g_writtenVersion; }

} // namespace velk
