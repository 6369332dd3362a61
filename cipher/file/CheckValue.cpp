#include "CheckValue.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <cstring>

namespace velk {
namespace {

char g_sha256[] = "SHA256";

// MacKey = HKDF-SHA-256(IKM = the key bytes the cipher uses, salt, info).
bool deriveMacKey(std::uint32_t algorithm, const std::uint8_t keyBytes[24],
                  const std::uint8_t salt[velf::kCheckSaltSize], std::uint8_t* out, std::size_t size)
{
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (!kdf)
        return false;
    EVP_KDF_CTX* context = EVP_KDF_CTX_new(kdf);
    EVP_KDF_free(kdf);
    if (!context)
        return false;
    std::uint8_t info[sizeof velf::kCheckKeyInfo];
    std::memcpy(info, velf::kCheckKeyInfo, sizeof velf::kCheckKeyInfo - 1);
    info[sizeof info - 1] = algorithm == 0 ? 0 : 1;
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

} // namespace

CheckValue::CheckValue(std::uint32_t algorithm, const std::uint8_t keyBytes[24],
                       const std::uint8_t salt[velf::kCheckSaltSize])
{
    if (!deriveMacKey(algorithm, keyBytes, salt, m_macKey->data(), m_macKey->size()))
        return;
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac)
        return;
    m_context = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    m_ready = m_context && restart();
}

CheckValue::~CheckValue()
{
    // Frees the HMAC key schedule cleansed.
    EVP_MAC_CTX_free(m_context);
}

bool CheckValue::restart()
{
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, g_sha256, 0),
        OSSL_PARAM_construct_end(),
    };
    return m_context && EVP_MAC_init(m_context, m_macKey->data(), m_macKey->size(), params) == 1;
}

void CheckValue::addCipherBlocks(const std::uint8_t* data, std::size_t size)
{
    if (m_ready && size > 0 && EVP_MAC_update(m_context, data, size) != 1)
        m_ready = false;
}

bool CheckValue::finish(const std::uint8_t* headerAndFiller, std::uint8_t tag[velf::kCheckTagSize])
{
    const std::size_t length = velf::kHeaderSize + headerAndFiller[velf::kFillerLengthOffset];
    const std::size_t tagAt = velf::kFillerOffset + velf::kCheckTagOffset;
    const std::size_t tagEnd = tagAt + velf::kCheckTagSize;
    std::size_t written = 0;
    const bool finished = m_ready && length >= tagEnd &&
                          EVP_MAC_update(m_context, headerAndFiller, tagAt) == 1 &&
                          EVP_MAC_update(m_context, headerAndFiller + tagEnd, length - tagEnd) == 1 &&
                          EVP_MAC_final(m_context, tag, &written, velf::kCheckTagSize) == 1 &&
                          written == velf::kCheckTagSize;
    m_ready = m_ready && restart();
    return finished;
}

bool hasCheckMarker(const std::uint8_t* headerAndFiller)
{
    return headerAndFiller[velf::kFillerLengthOffset] >= velf::kCheckedFillerMinimum &&
           std::memcmp(headerAndFiller + velf::kFillerOffset, velf::kCheckMarker,
                       sizeof velf::kCheckMarker) == 0;
}

bool tagsEqual(const std::uint8_t* a, const std::uint8_t* b)
{
    return CRYPTO_memcmp(a, b, velf::kCheckTagSize) == 0;
}

} // namespace velk
